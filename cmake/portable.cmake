# The portable engine (sim/, engine/, settings/, software/) may include its
# own headers and the C++ library, and nothing of a shell's: a portable
# target sees the project only through a folder that holds the portable
# folders alone, so "windows/..." or "x11/..." is not found, and the
# platforms' own headers (<windows.h>, <X11/Xlib.h>...) stop the build with
# a message that says why (cmake/portable_guard/). A relative include
# ("../x11/...") would be found beside the file whatever the include
# folders, so the build refuses one in any portable folder
# (cmake/portable_includes.cmake).
set(PELLIDRIFT_PORTABLE_FOLDERS sim engine settings software)
set(PELLIDRIFT_PORTABLE_ROOT ${PROJECT_BINARY_DIR}/portable-include)
file(MAKE_DIRECTORY ${PELLIDRIFT_PORTABLE_ROOT})
foreach(folder ${PELLIDRIFT_PORTABLE_FOLDERS})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${PELLIDRIFT_PORTABLE_ROOT}/${folder} SYMBOLIC)
endforeach()
set(PELLIDRIFT_PORTABLE_GUARD ${PROJECT_SOURCE_DIR}/cmake/portable_guard)

set(folders "")
foreach(folder ${PELLIDRIFT_PORTABLE_FOLDERS})
  list(APPEND folders ${PROJECT_SOURCE_DIR}/${folder})
endforeach()
add_custom_target(pellidrift_portable_includes
                  COMMAND ${CMAKE_COMMAND} "-DFOLDERS=${folders}" -P ${PROJECT_SOURCE_DIR}/cmake/portable_includes.cmake
                  COMMENT "Portable folders: no relative includes" VERBATIM)

# pellidrift_portable(TARGET): TARGET is part of the portable engine.
function(pellidrift_portable target)
  target_include_directories(${target} BEFORE PRIVATE ${PELLIDRIFT_PORTABLE_GUARD})
  target_include_directories(${target} PUBLIC ${PELLIDRIFT_PORTABLE_ROOT})
  add_dependencies(${target} pellidrift_portable_includes)
endfunction()

# The settings stand beneath the simulation and the engine, which use their
# table: the settings' own targets see a folder that holds settings/ alone,
# so that "sim/..." or "engine/..." is not found from there; the targets
# that use them see the whole portable engine.
set(PELLIDRIFT_SETTINGS_ROOT ${PROJECT_BINARY_DIR}/settings-include)
file(MAKE_DIRECTORY ${PELLIDRIFT_SETTINGS_ROOT})
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/settings ${PELLIDRIFT_SETTINGS_ROOT}/settings SYMBOLIC)

# pellidrift_portable_settings(TARGET): TARGET is part of settings/.
function(pellidrift_portable_settings target)
  target_include_directories(${target} BEFORE PRIVATE ${PELLIDRIFT_PORTABLE_GUARD} ${PELLIDRIFT_SETTINGS_ROOT})
  target_include_directories(${target} INTERFACE ${PELLIDRIFT_PORTABLE_ROOT})
  add_dependencies(${target} pellidrift_portable_includes)
endfunction()
