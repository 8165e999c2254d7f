# A portable target's sources compile with the portable target's include
# folders; this compiles one-line probes with them: the engine's own headers
# must be found, and every shell's header and platform header must stop the
# compiler, whose message is shown. The settings' targets compile with
# folders of their own: their headers are found there, and the simulation's
# and the engine's, which stand above them, are not.
#   cmake -DCXX=... -DINCLUDES="dir;dir" -DSETTINGS_INCLUDES="dir;dir" -DWORK=... -P check_portable_includes.cmake
file(MAKE_DIRECTORY ${WORK})

function(probe includes what header expect_ok)
  set(flags -std=c++20 -fsyntax-only)
  foreach(dir ${includes})
    list(APPEND flags -I${dir})
  endforeach()
  string(MAKE_C_IDENTIFIER "${what}_${header}" name)
  set(source ${WORK}/${name}.cpp)
  file(WRITE ${source} "#include ${header}\n")
  execute_process(COMMAND ${CXX} ${flags} ${source} RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
  string(REGEX MATCH "[^\n]*(error|#error)[^\n]*" first_error "${errors}")
  if(expect_ok AND NOT result EQUAL 0)
    message(SEND_ERROR "${what} cannot include ${header}: ${first_error}")
  elseif(NOT expect_ok AND result EQUAL 0)
    message(SEND_ERROR "${what} includes ${header} without an error")
  elseif(NOT expect_ok)
    message(STATUS "${what} refused ${header}: ${first_error}")
  endif()
endfunction()

foreach(own "\"sim/spot_field.h\"" "\"engine/saver_engine.h\"" "\"settings/settings_store.h\"" "\"software/software_canvas.h\"")
  probe("${INCLUDES}" "a portable target" ${own} TRUE)
endforeach()
foreach(shell "\"windows/render_windows.h\"" "\"windows/registry_store.h\"" "\"windows/setup/setup_fields.h\""
              "\"x11/x11_presenter.h\"" "\"x11/settings_file.h\"" "\"posix/file_links.h\""
              "\"tools/sim_cli/output_file.h\"" "<windows.h>" "<ddraw.h>" "<X11/Xlib.h>" "<X11/extensions/XShm.h>")
  probe("${INCLUDES}" "a portable target" ${shell} FALSE)
endforeach()

foreach(own "\"settings/settings_store.h\"" "\"settings/settings_place.h\"" "\"settings/setting_table.h\"")
  probe("${SETTINGS_INCLUDES}" "a settings target" ${own} TRUE)
endforeach()
foreach(above "\"sim/screen_rect.h\"" "\"sim/spot_field.h\"" "\"engine/saver_engine.h\"" "\"software/software_canvas.h\""
              "\"windows/registry_store.h\"" "<windows.h>")
  probe("${SETTINGS_INCLUDES}" "a settings target" ${above} FALSE)
endforeach()
