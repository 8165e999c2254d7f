#pragma once
#include <cstdint>

// The vector width the pair arithmetic runs at. IEEE addition,
// multiplication, division and square root round the same at every width
// (nothing is contracted into fused multiply-adds), so the choice changes
// the speed of a step, never its bits.
enum class VectorWidth : int32_t { sse2, avx2, avx512 };

// Whether this CPU (and its operating system) runs that width.
bool vector_width_supported(VectorWidth width);
// The widest width this CPU runs.
VectorWidth widest_vector_width();
// "sse2", "avx2", "avx512".
const char* vector_width_name(VectorWidth width);
// The width of that name; false for an unknown name.
bool parse_vector_width(const char* name, VectorWidth& width);

// The width steps use unless told otherwise, chosen once per process: the
// widest the CPU runs, or the one PELLIDRIFT_VECTOR_WIDTH names where the
// CPU runs it. A name the CPU cannot run, or an unknown one, is reported
// once on stderr and the widest is used.
VectorWidth default_vector_width();

// `wanted` if the CPU runs it, otherwise the widest width below it that it
// runs (SSE2 at least).
VectorWidth runnable_vector_width(VectorWidth wanted);
