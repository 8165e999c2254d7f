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
              "\"tools/sim_cli/output_file.h\"" "\"web/web_page.h\"" "<windows.h>" "<ddraw.h>" "<X11/Xlib.h>"
              "<X11/extensions/XShm.h>" "<emscripten.h>" "<emscripten/emscripten.h>")
  probe("${INCLUDES}" "a portable target" ${shell} FALSE)
endforeach()

foreach(own "\"settings/settings_store.h\"" "\"settings/settings_place.h\"" "\"settings/setting_table.h\"")
  probe("${SETTINGS_INCLUDES}" "a settings target" ${own} TRUE)
endforeach()
foreach(above "\"sim/screen_rect.h\"" "\"sim/spot_field.h\"" "\"engine/saver_engine.h\"" "\"software/software_canvas.h\""
              "\"windows/registry_store.h\"" "<windows.h>")
  probe("${SETTINGS_INCLUDES}" "a settings target" ${above} FALSE)
endforeach()

# A relative include would be found beside the file, past the include
# folders: the scan of the portable folders refuses it, naming the rule.
file(REMOVE_RECURSE ${WORK}/relative)
file(MAKE_DIRECTORY ${WORK}/relative/sim)
file(WRITE ${WORK}/relative/sim/probe.cpp "#include \"sim/spot_field.h\"\n  #  include \"../x11/x11_presenter.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DFOLDERS=${WORK}/relative/sim -P ${SCAN} RESULT_VARIABLE result
                ERROR_VARIABLE errors OUTPUT_QUIET)
string(REGEX REPLACE "[ \t\n]+" " " errors "${errors}")
if(result EQUAL 0)
  message(SEND_ERROR "the portable folders' scan lets a relative include into a shell through")
elseif(NOT errors MATCHES "only a shell \\(windows/, x11/, web/\\) may include a shell's header"
       OR NOT errors MATCHES "probe.cpp: # include \"../x11/x11_presenter.h\"")
  message(SEND_ERROR "the scan refuses a relative include without naming the rule and the line: ${errors}")
else()
  string(REGEX MATCH "portable code includes a file by a relative path[^\n]*" first "${errors}")
  message(STATUS "refused \"../x11/x11_presenter.h\": ${first}")
endif()
file(WRITE ${WORK}/relative/sim/probe.cpp "#include \"sim/spot_field.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DFOLDERS=${WORK}/relative/sim -P ${SCAN} RESULT_VARIABLE result
                ERROR_VARIABLE errors OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(SEND_ERROR "the portable folders' scan refuses an include from the project's top: ${errors}")
endif()
