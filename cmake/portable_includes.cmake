# Stops the build where a portable file includes another by a relative
# path ("../x11/x11_presenter.h"): the compiler would find a shell's header
# next to the file itself, past the include folders that keep shells out.
#   cmake -DFOLDERS="dir;dir" -P portable_includes.cmake
set(refused "")
foreach(folder ${FOLDERS})
  file(GLOB_RECURSE files ${folder}/*.h ${folder}/*.cpp ${folder}/*.inc)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.[/\\\\]")
    foreach(line ${lines})
      string(STRIP "${line}" line)
      list(APPEND refused "${file}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(refused)
  list(JOIN refused "\n  " shown)
  message(FATAL_ERROR "portable code includes a file by a relative path, which could reach past its own folders "
                      "into a shell's: only a shell (windows/, x11/, web/) may include a shell's header; write the "
                      "include from the project's top (\"sim/...\"):\n  ${shown}")
endif()
