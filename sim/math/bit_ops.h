#pragma once
#include <cstdint>
#include <type_traits>

// Operations of C++20's <bit> that not every C++ library the engine is
// built with provides yet (the WebAssembly toolchain's lacks them), over
// the compiler's builtins, which GCC and clang share.

// The object representation of `from` read as a To: std::bit_cast.
template <class To, class From>
constexpr To same_bits(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
    return __builtin_bit_cast(To, from);
}

// The zero bits above the highest one bit: std::countl_zero; 32 for 0.
constexpr int leading_zeros(uint32_t value) { return value == 0 ? 32 : __builtin_clz(value); }
