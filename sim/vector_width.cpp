#include "sim/vector_width.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kNames[] = {"sse2", "avx2", "avx512"};

}  // namespace

bool vector_width_supported(VectorWidth width) {
#if defined(__x86_64__) || defined(__i386__)
    // The checks include the operating system's support for the wider
    // registers' state.
    __builtin_cpu_init();
    switch (width) {
        case VectorWidth::sse2: return __builtin_cpu_supports("sse2");
        case VectorWidth::avx2: return __builtin_cpu_supports("avx2");
        case VectorWidth::avx512: return __builtin_cpu_supports("avx512f");
    }
    return false;
#else
    // Elsewhere the pair arithmetic is scalar, and named after the baseline.
    return width == VectorWidth::sse2;
#endif
}

VectorWidth widest_vector_width() { return runnable_vector_width(VectorWidth::avx512); }

VectorWidth runnable_vector_width(VectorWidth wanted) {
    for (int32_t w = static_cast<int32_t>(wanted); w > 0; --w)
        if (vector_width_supported(static_cast<VectorWidth>(w))) return static_cast<VectorWidth>(w);
    return VectorWidth::sse2;
}

const char* vector_width_name(VectorWidth width) {
    const auto index = static_cast<std::size_t>(width);
    return index < 3 ? kNames[index] : "?";
}

bool parse_vector_width(const char* name, VectorWidth& width) {
    if (name == nullptr) return false;
    for (int32_t w = 0; w < 3; ++w) {
        if (std::strcmp(name, kNames[w]) == 0) {
            width = static_cast<VectorWidth>(w);
            return true;
        }
    }
    return false;
}

VectorWidth default_vector_width() {
    static const VectorWidth chosen = [] {
        const VectorWidth widest = widest_vector_width();
        const char* asked = std::getenv("PELLIDRIFT_VECTOR_WIDTH");
        if (asked == nullptr || *asked == '\0') return widest;
        VectorWidth width;
        if (!parse_vector_width(asked, width)) {
            std::fprintf(stderr, "PELLIDRIFT_VECTOR_WIDTH=%s is not sse2, avx2 or avx512; using %s\n", asked,
                         vector_width_name(widest));
            return widest;
        }
        if (!vector_width_supported(width)) {
            const VectorWidth runnable = runnable_vector_width(width);
            std::fprintf(stderr, "PELLIDRIFT_VECTOR_WIDTH=%s: this CPU lacks %s; using %s\n", asked, asked,
                         vector_width_name(runnable));
            return runnable;
        }
        return width;
    }();
    return chosen;
}
