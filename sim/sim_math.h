#pragma once

// The exp, sin and cos of the simulation, written here and correctly
// rounded: each returns the exact value rounded to the nearest double (ties
// to even), from IEEE additions and multiplications and integer arithmetic
// alone, so the bits are the same in every build, on every CPU and with any
// C library.
//
// exp: every double; +inf from 0x1.62e42fefa39f0p+9 up, 0 below
// -0x1.74910d52d3051p+9, NaN for NaN. sin and cos: every finite double
// (NaN for infinities and NaN).
//
// Each first tries a fast evaluation in double-double arithmetic with a
// proven error bound and rounds it when every value within that bound
// rounds alike; otherwise (about one call in 100,000 for exp and one in
// 20,000 to 30,000 for sin and cos) an accurate evaluation in 256-bit fixed
// point decides.
double sim_exp(double x);
double sim_sin(double x);
double sim_cos(double x);

// The two evaluations, for tests that hold the fast one to the accurate
// one. A fast evaluation returns false where it cannot decide, or outside
// its range: exp for -745.2 < x < 709.8, sin and cos for 2^-27 <= x <= 512.
// The accurate ones take x > 0 for sin and cos (2^-27 <= x, any finite
// double) and -745.2 < x < 709.8 for exp.
namespace sim_math_detail {
bool fast_exp(double x, double* out);
double accurate_exp(double x);
bool fast_sin(double ax, double* out);
bool fast_cos(double ax, double* out);
double accurate_sin(double ax);
double accurate_cos(double ax);
}  // namespace sim_math_detail
