# cmake -DVERSION=x.y.z | -DCACHE=CMakeCache.txt  -DCHANGELOG=debian/changelog -P check_debian_version.cmake
# The Debian package's version, the first entry of debian/changelog, must
# be the project's, project(VERSION): scripts/set-version.sh changes both.
if(CACHE)
  file(STRINGS ${CACHE} line REGEX "^CMAKE_PROJECT_VERSION:")
  string(REGEX REPLACE "^[^=]*=" "" VERSION "${line}")
endif()
file(STRINGS ${CHANGELOG} first LIMIT_COUNT 1)
if(NOT first MATCHES "^pellidrift \\(([^)]+)\\) ")
  message(FATAL_ERROR "${CHANGELOG}: the first line is not an entry of pellidrift: '${first}'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG} says ${CMAKE_MATCH_1}, project(VERSION) says '${VERSION}': "
                      "change both with scripts/set-version.sh")
endif()
