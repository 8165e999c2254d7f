#pragma once

// exp, sin and cos that give the same bits on every target, namely those of
// glibc 2.36's libm on x86-64, so the simulation's numbers do not depend on
// the C runtime it is linked with.
//
// glibc's x86-64 libm picks one of two builds of the same code when it is
// loaded: one compiled with fused multiply-adds (on CPUs with FMA and AVX2)
// and one without. They differ in the last bit for a small share of
// arguments. These functions reproduce the FMA build, doing its fused
// operations in exact software arithmetic; compile portable_math.cpp with
// PORTABLE_MATH_GLIBC_NOFMA=1 to reproduce the other one instead.
//
// portable_math.cpp must be compiled with IEEE double evaluation
// (-msse2 -mfpmath=sse on 32-bit x86), -ffp-contract=off and no fast-math,
// and these functions assume the default round-to-nearest mode.

// glibc's exp for every double: finite, subnormal results, overflow to +inf,
// underflow to 0, infinities and NaN. errno is not set.
double portable_exp(double x);

// glibc's sin and cos for |x| < 105414350 (about 2^26.65) and for infinities
// and NaN (which give NaN); other arguments go to std::sin and std::cos.
double portable_sin(double x);
double portable_cos(double x);

// True when portable_math.cpp was built to reproduce glibc's FMA build.
bool portable_math_fma_variant();
