# A Python with mpmath: Debian's python3-mpmath is for /usr/bin/python3,
# which need not be the first python3 on the path.
find_package(Python3 COMPONENTS Interpreter)
set(PELLIDRIFT_MPMATH_PYTHON "" CACHE FILEPATH "a Python 3 that can import mpmath")
if(NOT PELLIDRIFT_MPMATH_PYTHON)
  foreach(candidate /usr/bin/python3 ${Python3_EXECUTABLE})
    execute_process(COMMAND ${candidate} -c "import mpmath" RESULT_VARIABLE no_mpmath OUTPUT_QUIET ERROR_QUIET)
    if(no_mpmath EQUAL 0)
      set(PELLIDRIFT_MPMATH_PYTHON ${candidate} CACHE FILEPATH "a Python 3 that can import mpmath" FORCE)
      break()
    endif()
  endforeach()
endif()
if(NOT PELLIDRIFT_MPMATH_PYTHON)
  message(WARNING "no Python with mpmath (Debian: python3-mpmath); the math checks will fail")
  set(PELLIDRIFT_MPMATH_PYTHON /usr/bin/python3)
endif()

