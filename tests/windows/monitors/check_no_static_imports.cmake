# Fails when BINARY imports EnumDisplayMonitors or GetMonitorInfoA by name:
# the program must load on systems whose user32 lacks them, so it reaches
# them only through GetProcAddress. Run with -DOBJDUMP=... -DBINARY=...
execute_process(COMMAND ${OBJDUMP} -p ${BINARY} OUTPUT_VARIABLE imports RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${BINARY} failed: ${status}")
endif()
# The listing must show user32's imports at all, or the check proves nothing.
if(NOT imports MATCHES "[ \t]GetSystemMetrics[\r\n]")
  message(FATAL_ERROR "no GetSystemMetrics import found in ${BINARY}: cannot read its import table")
endif()
foreach(name EnumDisplayMonitors GetMonitorInfoA GetMonitorInfoW)
  if(imports MATCHES "[ \t]${name}[\r\n]")
    message(FATAL_ERROR "${BINARY} imports ${name} statically")
  endif()
endforeach()
message(STATUS "${BINARY}: no static import of the multiple-monitor functions")
