# cmake -DBINARY_DIR=... -DPREFIX=... -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${PREFIX} RESULT_VARIABLE result
                OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path libexec/xscreensaver/pellidrift share/xscreensaver/config/pellidrift.xml share/man/man6/pellidrift.6
             share/applications/screensavers/pellidrift.desktop bin/pellidrift bin/pellidrift-sim share/man/man1/pellidrift-sim.1)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/libexec/xscreensaver/pellidrift --help RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed pellidrift --help gave ${result}")
endif()
# pellidrift on PATH is the hack, by a link relative to its own folder.
file(READ_SYMLINK ${PREFIX}/bin/pellidrift on_path)
if(NOT on_path STREQUAL "../libexec/xscreensaver/pellidrift")
  message(FATAL_ERROR "bin/pellidrift is not a link to the hack: ${on_path}")
endif()
execute_process(COMMAND ${PREFIX}/bin/pellidrift --help RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pellidrift on PATH: --help gave ${result}")
endif()
# MATE's screen saver starts the hack the entry names: the one under the
# prefix of this install, not of the configuration.
file(STRINGS ${PREFIX}/share/applications/screensavers/pellidrift.desktop exec REGEX "^(Try)?Exec=")
set(hack ${PREFIX}/libexec/xscreensaver/pellidrift)
if(NOT exec STREQUAL "Exec=${hack} --root;TryExec=${hack}")
  message(FATAL_ERROR "the theme entry does not start ${hack}: ${exec}")
endif()
file(REMOVE_RECURSE ${PREFIX})
