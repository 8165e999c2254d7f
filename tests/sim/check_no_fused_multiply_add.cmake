# Fails when BINARY holds a fused multiply-add instruction: no width of the
# pair arithmetic may contract a product and a sum into one rounding. The
# listing must show the wide kernels' divisions, or the check proves nothing.
# Run with -DOBJDUMP=... -DBINARY=...
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${BINARY} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -d ${BINARY} failed: ${status}")
endif()
foreach(needed "vdivpd[ \t]+[^\n]*%ymm" "vdivpd[ \t]+[^\n]*%zmm" "vsqrtpd[ \t]+[^\n]*%ymm")
  if(NOT listing MATCHES "${needed}")
    message(FATAL_ERROR "no instruction matching '${needed}' in ${BINARY}: the wide kernels are missing")
  endif()
endforeach()
string(REGEX MATCH "[\n][^\n]*vfn?m(add|sub)[0-9a-z]*[ \t][^\n]*" fused "${listing}")
if(fused)
  message(FATAL_ERROR "${BINARY} contracts into a fused multiply-add:${fused}")
endif()
message(STATUS "${BINARY}: no fused multiply-add")
