# GoogleTest is built from Debian's sources (package googletest) for every
# target, so the native and the Windows build run the same test framework.
set(PELLIDRIFT_GOOGLETEST_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${PELLIDRIFT_GOOGLETEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GCC 12 reports a false -Wrestrict inside GoogleTest's own sources.
target_compile_options(gtest PRIVATE -Wno-restrict)
