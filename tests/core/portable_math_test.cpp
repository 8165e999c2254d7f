#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "sim/portable_math.h"
#include "tests/core/glibc_build.h"

namespace {

uint64_t bits_of(double x) { return std::bit_cast<uint64_t>(x); }
double from_bits(uint64_t b) { return std::bit_cast<double>(b); }

constexpr int kAngleCount = 32768;

// The simulation's spot angles.
double spot_angle(int n) { return (static_cast<double>(n) * 6.2831852) * 3.051850947599719e-5; }

// 64-bit FNV-1a over the bytes of bit patterns, low byte first.
class Fnv1a {
public:
    void add(double x) {
        uint64_t b = bits_of(x);
        for (int i = 0; i < 8; ++i, b >>= 8) hash_ = (hash_ ^ (b & 0xff)) * 0x100000001b3;
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xcbf29ce484222325;
};

// Deterministic exp arguments: a 64-bit LCG, cycling through ranges that
// cover every path of exp. Only exact or IEEE-rounded operations, so the
// arguments are the same on every target.
class ExpInputs {
public:
    double next() {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        const uint64_t r = state_;
        const double unit = static_cast<double>(r >> 11) * 0x1p-53;  // [0, 1)
        switch (count_++ % 10) {
            case 0: return unit * 2 - 1;
            case 1: return unit * 0.6 - 0.3;
            case 2: return unit * 1460 - 750;            // [-750, 710)
            case 3: return 709.7 + unit * 0.1;           // around the overflow threshold 709.78
            case 4: return -745.2 + unit * 36.9;         // subnormal results, down to underflow at -745.13
            case 5: return -708.5 + unit * 0.2;          // around the subnormal threshold -708.40
            case 6: return from_bits(r);                 // any bit pattern: huge, tiny, inf, NaN
            case 7: return (unit * 2 - 1) * from_bits((1023 - 40 - (r >> 59)) << 52);  // 2^-71 .. 2^-40
            case 8: return unit * 64 - 32;
            default: return (unit * 2 - 1) * 0x1p-54;    // below the 2^-54 cut-off
        }
    }

private:
    uint64_t state_ = 0x243f6a8885a308d3;
    uint64_t count_ = 0;
};

constexpr int kExpHashCount = 1000000;

// Hashes of glibc 2.36's results (x86-64), from std::sin, std::cos and std::exp
// natively: {FMA build, build without FMA}.
constexpr uint64_t kSinCosHash[2] = {0x2a1428eb339a9bc7, 0x1f1ba7ac9cda1c9a};
constexpr uint64_t kExpHash[2] = {0xb0af213fba824812, 0x603e413d98a3244b};

int variant() { return portable_math_fma_variant() ? 0 : 1; }

TEST(PortableMath, SinCosGoldenHashOverSpotAngles) {
    Fnv1a h;
    for (int n = 0; n < kAngleCount; ++n) {
        h.add(portable_sin(spot_angle(n)));
        h.add(portable_cos(spot_angle(n)));
    }
    EXPECT_EQ(h.value(), kSinCosHash[variant()]) << std::hex << "0x" << h.value();
}

TEST(PortableMath, ExpGoldenHash) {
    ExpInputs in;
    Fnv1a h;
    for (int i = 0; i < kExpHashCount; ++i) h.add(portable_exp(in.next()));
    EXPECT_EQ(h.value(), kExpHash[variant()]) << std::hex << "0x" << h.value();
}

struct BitCase {
    double x;
    uint64_t expected;
};

TEST(PortableMath, ExpHandPickedCases) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const BitCase cases[] = {
        {0.0, 0x3ff0000000000000},
        {-0.0, 0x3ff0000000000000},
        {kInf, 0x7ff0000000000000},
        {-kInf, 0x0000000000000000},
        {from_bits(0x7ff8000000000000), 0x7ff8000000000000},
        {from_bits(0xfff4000000000abc), 0xfffc000000000abc},  // signalling NaN comes back quiet
        {0x1p-1074, 0x3ff0000000000000},
        {0x1p-53, 0x3ff0000000000000},
        {-0x1p-53, 0x3fefffffffffffff},
        {1.0, 0x4005bf0a8b145769},
        {-1.0, 0x3fd78b56362cef38},
        {0.5, 0x3ffa61298e1e069c},
        {-10.0, 0x3f07cd79b5647c9b},
        {100.0, 0x48f3494a9b171bf5},
        {512.0, 0x6e19476504ba852e},
        {-512.0, 0x11c44109edb20931},
        {0x1.62e42fefa39efp+9, 0x7fefffffffffff2a},  // largest argument with a finite result
        {0x1.62e42fefa39f0p+9, 0x7ff0000000000000},
        {1e308, 0x7ff0000000000000},
        {-0x1.6232bdd7abcd2p+9, 0x001000000000007c},  // normal result just above 2^-1022
        {-0x1.6232bdd7abcd3p+9, 0x000ffffffffffe7c},  // subnormal result just below it
        {-740.0, 0x0000000000000055},
        {-0x1.74910d52d3051p+9, 0x0000000000000001},  // most negative argument with a nonzero result
        {-0x1.74910d52d3052p+9, 0x0000000000000000},
        {-1023.9, 0x0000000000000000},
        {-1e308, 0x0000000000000000},
    };
    for (const BitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << c.x);
        EXPECT_EQ(bits_of(portable_exp(c.x)), c.expected);
    }
}

TEST(PortableMath, SinCosSpecialArguments) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(bits_of(portable_sin(0.0)), bits_of(0.0));
    EXPECT_EQ(bits_of(portable_sin(-0.0)), bits_of(-0.0));
    EXPECT_EQ(portable_sin(0x1p-30), 0x1p-30);
    EXPECT_EQ(portable_cos(-0.0), 1.0);
    EXPECT_EQ(portable_cos(0x1p-28), 1.0);
    for (double x : {kInf, -kInf, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(portable_sin(x)));
        EXPECT_TRUE(std::isnan(portable_cos(x)));
    }
    // Odd and even symmetry holds bit for bit.
    for (int n = 1; n < kAngleCount; n += 97) {
        const double a = spot_angle(n);
        EXPECT_EQ(bits_of(portable_sin(-a)), bits_of(-portable_sin(a)));
        EXPECT_EQ(bits_of(portable_cos(-a)), bits_of(portable_cos(a)));
    }
}

#if !defined(_WIN32)

using pd_test::glibc_exp_uses_fma;
using pd_test::glibc_sin_uses_fma;

constexpr const char* kOtherGlibcBuild =
    "on this CPU glibc runs the other of its two builds (with and without FMA); see sim/portable_math.h";

// Counts the arguments where f and g differ in any bit, reporting the first few.
template <class F, class G>
int count_mismatches(const char* name, double x, F f, G g, int& reported) {
    const double a = f(x);
    const double b = g(x);
    if (bits_of(a) == bits_of(b)) return 0;
    if (reported++ < 5) ADD_FAILURE() << name << "(" << std::hexfloat << x << "): " << a << ", glibc " << b;
    return 1;
}

double glibc_sin(double x) { return std::sin(x); }
double glibc_cos(double x) { return std::cos(x); }
double glibc_exp(double x) { return std::exp(x); }

TEST(PortableMathNative, SinCosMatchGlibcAtEverySpotAngle) {
    if (glibc_sin_uses_fma() != portable_math_fma_variant()) GTEST_SKIP() << kOtherGlibcBuild;
    int reported = 0;
    int mismatches = 0;
    Fnv1a h;
    for (int n = 0; n < kAngleCount; ++n) {
        const double a = spot_angle(n);
        mismatches += count_mismatches("sin", a, portable_sin, glibc_sin, reported);
        mismatches += count_mismatches("cos", a, portable_cos, glibc_cos, reported);
        h.add(glibc_sin(a));
        h.add(glibc_cos(a));
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(h.value(), kSinCosHash[variant()]) << std::hex << "0x" << h.value();
}

TEST(PortableMathNative, SinCosMatchGlibcUpToTheReductionLimit) {
    if (glibc_sin_uses_fma() != portable_math_fma_variant()) GTEST_SKIP() << kOtherGlibcBuild;
    uint64_t state = 0x9e3779b97f4a7c15;
    int reported = 0;
    int mismatches = 0;
    for (int i = 0; i < 3000000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const double unit = static_cast<double>(state >> 11) * 0x1p-53;
        double x;
        switch (i % 3) {
            case 0: x = unit * 16 - 8; break;
            case 1: x = (unit * 2 - 1) * 105414350.0; break;
            default: x = (unit * 2 - 1) * from_bits((1023 - (state >> 59)) << 52); break;  // 2^-31 .. 1
        }
        mismatches += count_mismatches("sin", x, portable_sin, glibc_sin, reported);
        mismatches += count_mismatches("cos", x, portable_cos, glibc_cos, reported);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(PortableMathNative, ExpMatchesGlibc) {
    if (glibc_exp_uses_fma() != portable_math_fma_variant()) GTEST_SKIP() << kOtherGlibcBuild;
    ExpInputs in;
    Fnv1a h;
    int reported = 0;
    int mismatches = 0;
    for (int i = 0; i < 5000000; ++i) {
        const double x = in.next();
        mismatches += count_mismatches("exp", x, portable_exp, glibc_exp, reported);
        if (i < kExpHashCount) h.add(glibc_exp(x));
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(h.value(), kExpHash[variant()]) << std::hex << "0x" << h.value();
}

#endif

}  // namespace
