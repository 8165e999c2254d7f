# Numbers must come out the same, to the last bit, on every target: IEEE
# double arithmetic, no contraction into fused multiply-adds, no fast-math,
# and on 32-bit x86 the SSE2 unit instead of the x87 stack.
add_compile_options(-ffp-contract=off -fno-fast-math)

if(EMSCRIPTEN)
  # WebAssembly's f64 arithmetic and sqrt are IEEE; its 128-bit SIMD takes
  # the SSE2 width of the pair kernels, and nothing fuses a multiply-add
  # unless relaxed SIMD is asked for, which it never is.
  add_compile_options(-msimd128 -msse2)
  if(PELLIDRIFT_WEB_THREADS)
    # Shared memory and workers, for pages that are cross-origin isolated.
    add_compile_options(-pthread)
    add_link_options(-pthread)
  endif()
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$" OR MINGW)
  add_compile_options(-msse2 -mfpmath=sse)
endif()

if(MINGW)
  # mingw-w64's own printf/strtod family, linked statically, instead of the
  # system's msvcrt, so the text forms do not depend on the Windows runtime.
  add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
  add_link_options(-static -static-libgcc -static-libstdc++)
  # No link time in the PE header: the same sources give the same bytes.
  add_link_options(-Wl,--no-insert-timestamp)
endif()

if(PELLIDRIFT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(PELLIDRIFT_FUZZ)
  # Everything is instrumented for libFuzzer's coverage feedback; only the
  # fuzz targets link its driver (-fsanitize=fuzzer).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(PELLIDRIFT_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Warnings for the project's own targets (not for the test framework's sources).
# A switch over an enumeration that misses one of its values is an error:
# each setting is bound to its owner's member by one case of such a switch,
# and a setting added to the table without its case would read a null slot.
function(pellidrift_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror=switch)
endfunction()
