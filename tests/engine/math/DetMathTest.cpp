// The simulation's maths: known values, the C rules for special values, a sweep against the C
// library's double-precision functions, and a fingerprint of many results (the same bits on
// every target, which is what the functions are for).
#include "engine/math/DetMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

namespace det = engine::det;

// As a sweep bound this admits every finite argument, since ForFloats hands on finite values
// alone. As an expected result it marks overflow or a pole.
constexpr float kInf = std::numeric_limits<float>::infinity();
// A NaN compares unequal even to itself, so cases that expect this value go through Same rather
// than EXPECT_EQ.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Distance in units of the last place (floats ordered by their bits; +0 and -0 are 0 apart).
int64_t Ulps(float a, float b) {
    // Raw bits of negative floats grow as the value falls, so they are mirrored to make the key
    // rise with the value. -0 has the bits INT32_MIN and maps to 0, and the smallest negative
    // subnormal maps to -1, next to +0. Infinity sits one step above the largest finite float, so
    // rounding to one instead of the other counts as 1.
    auto key = [](float f) {
        const int32_t i = std::bit_cast<int32_t>(f);
        return i < 0 ? static_cast<int64_t>(INT32_MIN) - i : static_cast<int64_t>(i);
    };
    // The keys are 64-bit because two floats of opposite sign can lie almost 2^32 steps apart, too
    // far for an int32_t.
    const int64_t d = key(a) - key(b);
    return d < 0 ? -d : d;
}

// The same mirrored key as in Ulps, on the 64-bit pattern: -0 again maps to 0 and the smallest
// negative subnormal to -1.
int64_t UlpsDouble(double a, double b) {
    auto key = [](double f) {
        const int64_t i = std::bit_cast<int64_t>(f);
        return i < 0 ? INT64_MIN - i : i;
    };
    const int64_t d = key(a) - key(b);
    return d < 0 ? -d : d;
}

using Unary = float (*)(float);

// Resolves the names used in kKnown. The return type picks the float version of Exp and Log, which
// are also called with doubles below. A name that matches no line yields Log, so a new function in
// the table needs its own line here.
Unary ByName(const std::string& name) {
    if (name == "Sin") return det::Sin;
    if (name == "Cos") return det::Cos;
    if (name == "Tan") return det::Tan;
    if (name == "Asin") return det::Asin;
    if (name == "Acos") return det::Acos;
    if (name == "Atan") return det::Atan;
    if (name == "Exp") return det::Exp;
    return det::Log;
}

// Exact values rounded to the nearest float (computed with 120-digit arithmetic, independently of
// any C library). Large arguments exercise the reduction by the digits of 2/pi.
struct Known {
    // Must be one of the names ByName compares against, or "Log".
    const char* function;
    float x, expected;
};
// Hexadecimal literals give each float exactly, with no decimal rounding. The rows at
// 0x1.921fb6p+0, the float nearest pi/2, show why that matters: this float lies slightly above
// pi/2, so its cosine is about -4.4e-8 rather than 0 and its tangent about -2.3e7. A reduction
// that loses low bits of pi would miss these by far more than one ulp.
const Known kKnown[] = {
    {"Sin", 0x1.93e5940000000p+99f, -0x1.9513600000000p-1f},
    {"Cos", 0x1.93e5940000000p+99f, -0x1.3924440000000p-1f},
    {"Tan", 0x1.93e5940000000p+99f, 0x1.4b28760000000p+0f},
    {"Sin", 0x1.0000000000000p+100f, -0x1.be8eda0000000p-1f},
    {"Cos", 0x1.0000000000000p+100f, 0x1.f4eb400000000p-2f},
    {"Tan", 0x1.0000000000000p+100f, -0x1.c86fc00000000p+0f},
    {"Sin", 0x1.fffffe0000000p+127f, -0x1.0b33660000000p-1f},
    {"Cos", 0x1.fffffe0000000p+127f, 0x1.b4bf2c0000000p-1f},
    {"Tan", 0x1.fffffe0000000p+127f, -0x1.393d940000000p-1f},
    {"Sin", 0x1.921fb60000000p+0f, 0x1.0000000000000p+0f},
    {"Cos", 0x1.921fb60000000p+0f, -0x1.777a5c0000000p-25f},
    {"Tan", 0x1.921fb60000000p+0f, -0x1.5d14940000000p+24f},
    {"Sin", 0x1.921fb60000000p+1f, -0x1.777a5c0000000p-24f},
    {"Cos", 0x1.921fb60000000p+1f, -0x1.0000000000000p+0f},
    {"Tan", 0x1.921fb60000000p+1f, 0x1.777a5c0000000p-24f},
    {"Sin", 0x1.e848000000000p+19f, -0x1.6664b20000000p-2f},
    {"Cos", 0x1.e848000000000p+19f, 0x1.df9dfa0000000p-1f},
    {"Tan", 0x1.e848000000000p+19f, -0x1.7e97680000000p-2f},
    {"Sin", 0x1.0000000000000p+19f, 0x1.57481e0000000p-3f},
    {"Cos", 0x1.0000000000000p+19f, 0x1.f8c1980000000p-1f},
    {"Tan", 0x1.0000000000000p+19f, 0x1.5c354a0000000p-3f},
    {"Sin", 0x1.fffffe0000000p+18f, 0x1.1807a40000000p-3f},
    {"Cos", 0x1.fffffe0000000p+18f, 0x1.fb30f60000000p-1f},
    {"Tan", 0x1.fffffe0000000p+18f, 0x1.1aaf540000000p-3f},
    {"Sin", 0x1.4000000000000p+3f, -0x1.1689f00000000p-1f},
    {"Cos", 0x1.4000000000000p+3f, -0x1.ad9ac80000000p-1f},
    {"Tan", 0x1.4000000000000p+3f, 0x1.4bf5f40000000p-1f},
    {"Sin", -0x1.e000000000000p+2f, -0x1.e041880000000p-1f},
    {"Cos", -0x1.e000000000000p+2f, 0x1.62f45e0000000p-2f},
    {"Tan", -0x1.e000000000000p+2f, -0x1.5a5eaa0000000p+1f},
    {"Sin", 0x1.79ca100000000p-67f, 0x1.79ca100000000p-67f},
    {"Cos", 0x1.79ca100000000p-67f, 0x1.0000000000000p+0f},
    {"Tan", 0x1.79ca100000000p-67f, 0x1.79ca100000000p-67f},
    {"Sin", 0x1.0000000000000p-1f, 0x1.eaee880000000p-2f},
    {"Cos", 0x1.0000000000000p-1f, 0x1.c152800000000p-1f},
    {"Tan", 0x1.0000000000000p-1f, 0x1.17b4f60000000p-1f},
    {"Exp", 0x1.0000000000000p+0f, 0x1.5bf0a80000000p+1f},
    {"Exp", -0x1.0000000000000p+0f, 0x1.78b5640000000p-2f},
    {"Exp", 0x1.62cccc0000000p+6f, 0x1.f46ff80000000p+127f},
    {"Exp", -0x1.9c00000000000p+6f, 0x1.0000000000000p-149f},
    {"Exp", 0x1.5798ee0000000p-27f, 0x1.0000000000000p+0f},
    {"Exp", 0x1.4000000000000p+3f, 0x1.5829dc0000000p+14f},
    {"Exp", -0x1.62e4300000000p-1f, 0x1.0000000000000p-1f},
    {"Log", 0x1.0000000000000p+1f, 0x1.62e4300000000p-1f},
    {"Log", 0x1.0000000000000p-149f, -0x1.9d1da00000000p+6f},
    {"Log", 0x1.fffffe0000000p+127f, 0x1.62e4300000000p+6f},
    {"Log", 0x1.0000000000000p-1f, -0x1.62e4300000000p-1f},
    {"Log", 0x1.0000020000000p+0f, 0x1.fffffe0000000p-24f},
    {"Log", 0x1.4000000000000p+3f, 0x1.26bb1c0000000p+1f},
    {"Atan", 0x1.0000000000000p+0f, 0x1.921fb60000000p-1f},
    {"Atan", -0x1.0000000000000p+0f, -0x1.921fb60000000p-1f},
    {"Atan", 0x1.79ca100000000p-67f, 0x1.79ca100000000p-67f},
    {"Atan", 0x1.0000000000000p-2f, 0x1.f5b7600000000p-3f},
    {"Atan", 0x1.8000000000000p+1f, 0x1.3fc1760000000p+0f},
    {"Atan", 0x1.5af1d80000000p+66f, 0x1.921fb60000000p+0f},
    {"Atan", 0x1.1261460000000p-2f, 0x1.0c15240000000p-2f},
    {"Asin", 0x1.0000000000000p-1f, 0x1.0c15240000000p-1f},
    {"Acos", 0x1.0000000000000p-1f, 0x1.0c15240000000p+0f},
    {"Asin", -0x1.0000000000000p-1f, -0x1.0c15240000000p-1f},
    {"Acos", -0x1.0000000000000p-1f, 0x1.0c15240000000p+1f},
    {"Asin", 0x1.fffffe0000000p-1f, 0x1.9209140000000p+0f},
    {"Acos", 0x1.fffffe0000000p-1f, 0x1.6a09e60000000p-12f},
    {"Asin", 0x1.b7cdfe0000000p-34f, 0x1.b7cdfe0000000p-34f},
    {"Acos", 0x1.b7cdfe0000000p-34f, 0x1.921fb60000000p+0f},
    {"Asin", 0x1.6a09e60000000p-1f, 0x1.921fb40000000p-1f},
    {"Acos", 0x1.6a09e60000000p-1f, 0x1.921fb60000000p-1f},
};

// Pow takes two arguments and so does not fit Unary or ByName; its rows have their own type and
// loop.
struct KnownPow {
    float x, y, expected;
};
// The second row, for example, is 10 to the power -3.5, about 3.162e-4; the third is 2.5 to the
// power 7.25, about 767.5.
const KnownPow kKnownPow[] = {
    {0x1.051eb80000000p+0f, -0x1.9000000000000p+5f, 0x1.7c71e60000000p-2f},
    {0x1.4000000000000p+3f, -0x1.c000000000000p+1f, 0x1.4b96be0000000p-12f},
    {0x1.4000000000000p+1f, 0x1.d000000000000p+2f, 0x1.7fbcfc0000000p+9f},
    {0x1.3333340000000p-2f, 0x1.3333340000000p-2f, 0x1.64c8e80000000p-1f},
};

// The expected values are already rounded to float, so one ulp leaves room for the neighbouring
// float when the exact value lies near the midpoint of two floats.
TEST(DetMath, KnownValuesWithinOneUlp) {
    for (const Known& k : kKnown) {
        const float got = ByName(k.function)(k.x);
        // std::hexfloat stays in force for the rest of the stream, so the argument, the result and
        // the expected value print in the table's notation and can be compared digit by digit.
        EXPECT_LE(Ulps(got, k.expected), 1) << k.function << "(" << std::hexfloat << k.x << ") = " << got
                                             << ", exact " << k.expected;
    }
    for (const KnownPow& k : kKnownPow) {
        const float got = det::Pow(k.x, k.y);
        EXPECT_LE(Ulps(got, k.expected), 1) << "Pow(" << std::hexfloat << k.x << ", " << k.y << ") = " << got;
    }
    // Exact by construction.
    EXPECT_EQ(det::Pow(2.0f, 10.0f), 1024.0f);
    // A negative base is allowed when the exponent is whole, and an odd exponent keeps the sign.
    EXPECT_EQ(det::Pow(-2.0f, 3.0f), -8.0f);
    EXPECT_EQ(det::Pow(4.0f, 0.5f), 2.0f);
    EXPECT_EQ(det::Exp(0.0f), 1.0f);
    // EXPECT_EQ treats +0 and -0 as equal, so the zero results here are checked by value; the
    // signs of zeros are checked with Same in the next test.
    EXPECT_EQ(det::Log(1.0f), 0.0f);
    EXPECT_EQ(det::Acos(1.0f), 0.0f);
}

// Compares bits so that +0 and -0 count as different, while any NaN matches any other whatever its
// sign or payload.
bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) || (a != a && b != b); }

TEST(DetMath, SpecialValuesFollowTheCRules) {
    struct Case {
        const char* what;
        float got, expected;
    };
    // The floats nearest pi/2 and pi; results at these limits must match them bit for bit, without
    // the one ulp allowed elsewhere.
    const float pio2 = 0x1.921fb6p+0f, pi = 0x1.921fb6p+1f;
    // Some rows sit just past a limit: 1.0000001f is the next float above 1 and so outside asin's
    // domain; e^89 is about 4.5e38, above the largest float; e^-110 is below half the smallest
    // subnormal and rounds to 0. Pow's sign depends on the exponent's parity: 1e30f is an even
    // whole number, as are all floats that large, so -2 to that power is +infinity, whereas 1/3 is
    // not whole and gives NaN for -8.
    const Case cases[] = {
        {"sin -0", det::Sin(-0.0f), -0.0f},         {"sin inf", det::Sin(kInf), kNaN},
        {"cos nan", det::Cos(kNaN), kNaN},          {"tan -inf", det::Tan(-kInf), kNaN},
        {"asin -0", det::Asin(-0.0f), -0.0f},       {"asin 1.0000001", det::Asin(1.0000001f), kNaN},
        {"asin -1", det::Asin(-1.0f), -pio2},       {"acos -1", det::Acos(-1.0f), pi},
        {"acos 2", det::Acos(2.0f), kNaN},          {"atan -inf", det::Atan(-kInf), -pio2},
        {"atan -0", det::Atan(-0.0f), -0.0f},       {"atan2 +0 -0", det::Atan2(0.0f, -0.0f), pi},
        {"atan2 -0 +0", det::Atan2(-0.0f, 0.0f), -0.0f}, {"atan2 -0 -1", det::Atan2(-0.0f, -1.0f), -pi},
        {"atan2 1 0", det::Atan2(1.0f, 0.0f), pio2}, {"atan2 -1 -0", det::Atan2(-1.0f, -0.0f), -pio2},
        {"atan2 inf -inf", det::Atan2(kInf, -kInf), 0x1.2d97c8p+1f},
        {"atan2 -inf inf", det::Atan2(-kInf, kInf), -0x1.921fb6p-1f},
        {"atan2 1 -inf", det::Atan2(1.0f, -kInf), pi}, {"atan2 nan 1", det::Atan2(kNaN, 1.0f), kNaN},
        {"exp inf", det::Exp(kInf), kInf},          {"exp -inf", det::Exp(-kInf), 0.0f},
        {"exp 89", det::Exp(89.0f), kInf},          {"exp -110", det::Exp(-110.0f), 0.0f},
        {"exp nan", det::Exp(kNaN), kNaN},          {"log 0", det::Log(0.0f), -kInf},
        {"log -0", det::Log(-0.0f), -kInf},         {"log -1", det::Log(-1.0f), kNaN},
        {"log inf", det::Log(kInf), kInf},          {"pow nan 0", det::Pow(kNaN, 0.0f), 1.0f},
        {"pow 1 nan", det::Pow(1.0f, kNaN), 1.0f},  {"pow -1 inf", det::Pow(-1.0f, kInf), 1.0f},
        {"pow -8 1/3", det::Pow(-8.0f, 1.0f / 3), kNaN}, {"pow 0 -1", det::Pow(0.0f, -1.0f), kInf},
        {"pow -0 -1", det::Pow(-0.0f, -1.0f), -kInf}, {"pow -0 3", det::Pow(-0.0f, 3.0f), -0.0f},
        {"pow -0 2", det::Pow(-0.0f, 2.0f), 0.0f},  {"pow -inf 3", det::Pow(-kInf, 3.0f), -kInf},
        {"pow -inf -3", det::Pow(-kInf, -3.0f), -0.0f}, {"pow -inf 0.5", det::Pow(-kInf, 0.5f), kInf},
        {"pow 0.5 inf", det::Pow(0.5f, kInf), 0.0f}, {"pow 2 -inf", det::Pow(2.0f, -kInf), 0.0f},
        {"pow 2 200", det::Pow(2.0f, 200.0f), kInf}, {"pow -2 1e30", det::Pow(-2.0f, 1e30f), kInf},
    };
    for (const Case& c : cases) EXPECT_TRUE(Same(c.got, c.expected)) << c.what << ": " << c.got << " expected " << c.expected;
}

// Every 4099th float bit pattern, both signs, filtered by the function's domain.
template <class F>
void ForFloats(F&& f) {
    // The counter is 64-bit because a 32-bit one could never exceed 0xffffffff and the loop would
    // not end. The step is odd, so the low mantissa bits vary too; a power of two would leave them
    // at zero. This visits about 1.05 million patterns.
    for (uint64_t i = 0; i <= 0xffffffffULL; i += 4099) {
        const float x = std::bit_cast<float>(static_cast<uint32_t>(i));
        if (std::isfinite(x)) f(x);
    }
}

// One row per function. Both bounds are inclusive, so Log is also tried at 0, where both sides
// give -infinity and are 0 ulps apart.
struct Sweep {
    const char* name;
    Unary ours;
    // Works in double so that the only rounding to float is the one the test does itself. Lambdas
    // without captures convert to this pointer type and settle which std overload is meant.
    double (*reference)(double);
    float lo, hi;  // the domain swept
};

TEST(DetMath, SweepAgreesWithTheCLibraryWithinOneUlp) {
    // The reference is the C library's double function rounded to float: within 0.5 ulp of the
    // exact value, as ours is within 0.5 ulp plus the kernels' tiny error, so the two are at most
    // 1 ulp apart, and nearly always equal.
    const Sweep sweeps[] = {
        {"Sin", det::Sin, [](double v) { return std::sin(v); }, -kInf, kInf},
        {"Cos", det::Cos, [](double v) { return std::cos(v); }, -kInf, kInf},
        {"Tan", det::Tan, [](double v) { return std::tan(v); }, -kInf, kInf},
        {"Asin", det::Asin, [](double v) { return std::asin(v); }, -1, 1},
        {"Acos", det::Acos, [](double v) { return std::acos(v); }, -1, 1},
        {"Atan", det::Atan, [](double v) { return std::atan(v); }, -kInf, kInf},
        {"Exp", det::Exp, [](double v) { return std::exp(v); }, -kInf, kInf},
        {"Log", det::Log, [](double v) { return std::log(v); }, 0, kInf},
    };
    for (const Sweep& s : sweeps) {
        int64_t worst = 0, differing = 0, n = 0;
        float worstAt = 0;
        ForFloats([&](float x) {
            // Arguments outside the domain are left out before n is counted, so the share of
            // differing results refers to the domain alone.
            if (!(x >= s.lo && x <= s.hi)) return;
            const float ref = static_cast<float>(s.reference(x));
            const float got = s.ours(x);
            const int64_t u = Ulps(got, ref);
            ++n;
            if (u > 0) ++differing;
            // The strict comparison keeps the first argument that reached the worst distance,
            // which the failure message then reports.
            if (u > worst) worst = u, worstAt = x;
        });
        // Setting the environment variable DETMATH_STATS prints the counts; it has no influence on
        // the checks.
        if (std::getenv("DETMATH_STATS")) std::printf("%s: %lld of %lld differ\n", s.name, (long long)differing, (long long)n);
        EXPECT_LE(worst, 1) << s.name << " at " << std::hexfloat << worstAt;
        // Fewer than one result in a thousand may differ, tested in whole numbers to avoid a
        // division. Sin sees about 1.04 million finite arguments, so up to 1043 may differ. An
        // empty sweep fails as well, because 0 < 0 is false.
        EXPECT_LT(differing * 1000, n) << s.name << ": " << differing << " of " << n << " differ";
    }
}

// A small generator for argument pairs (the sweep must be the same on every target).
struct Lcg {
    // A fixed starting state, so each test that creates an Lcg draws the same sequence on every
    // run.
    uint64_t s = 0x9e3779b97f4a7c15ULL;
    uint32_t Next() {
        // Unsigned arithmetic wraps modulo 2^64 by definition, which the generator relies on.
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // The upper half is returned because the low bits of such a generator repeat quickly; the
        // lowest one merely alternates.
        return static_cast<uint32_t>(s >> 32);
    }
    // Dropping 8 bits leaves 24, which a float holds exactly, and the scaling turns them into a
    // fraction from 0 to just below 1. A draw of 0x80000000 becomes 2^23, so Uniform(0, 4) gives
    // 2.
    float Uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() >> 8) * 0x1p-24f; }
};

TEST(DetMath, Atan2AndPowAgreeWithTheCLibraryWithinOneUlp) {
    Lcg g;
    int64_t worstAtan2 = 0, worstPow = 0;
    for (int i = 0; i < 200000; ++i) {
        // Raw bit patterns spread the arguments over all exponents and both signs. The declarators
        // are evaluated left to right, so y always takes the first draw.
        const float y = std::bit_cast<float>(g.Next()), x = std::bit_cast<float>(g.Next());
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        worstAtan2 = std::max(worstAtan2, Ulps(det::Atan2(y, x), static_cast<float>(std::atan2(double(y), double(x)))));
    }
    for (int i = 0; i < 200000; ++i) {
        const float x = g.Uniform(0, 4), y = g.Uniform(-60, 60);
        const float ref = static_cast<float>(std::pow(double(x), double(y)));
        // Leaves out references that underflow or overflow, such as 0.01 to the power -60. The
        // continue also passes over the whole-exponent pair below, without drawing its numbers.
        if (ref == 0 || std::isinf(ref) || std::fpclassify(ref) == FP_SUBNORMAL) continue;
        worstPow = std::max(worstPow, Ulps(det::Pow(x, y), ref));
        // The cast truncates towards zero and makes the exponent whole, from -30 to 29, so that a
        // negative base has a real result.
        const float xi = g.Uniform(-20, 20), yi = static_cast<float>(static_cast<int>(g.Uniform(-30, 30)));
        // No filter applies here: where the reference is infinite, zero or subnormal, Pow must
        // still come within one ulp of it.
        worstPow = std::max(worstPow, Ulps(det::Pow(xi, yi), static_cast<float>(std::pow(double(xi), double(yi)))));
    }
    EXPECT_LE(worstAtan2, 1);
    EXPECT_LE(worstPow, 1);
}

TEST(DetMath, DoubleLogAndExpWithinTwoUlps) {
    Lcg g;
    int64_t worstLog = 0, worstExp = 0;
    for (int i = 0; i < 200000; ++i) {
        // The mask clears the sign bit, since the logarithm of a negative number is NaN; the other
        // bits cover the whole range of exponents, subnormals included.
        const double x = std::bit_cast<double>((static_cast<uint64_t>(g.Next()) << 32 | g.Next()) & 0x7fffffffffffffffULL);
        if (std::isfinite(x)) worstLog = std::max(worstLog, UlpsDouble(det::Log(x), std::log(x)));
        // Lies in [-700, 700), where the result runs from about 1e-304 to 1e304 and stays within
        // double's normal range.
        const double e = (static_cast<double>(g.Next()) * 0x1p-32 - 0.5) * 1400;
        const double ref = std::exp(e);
        if (std::isnormal(ref)) worstExp = std::max(worstExp, UlpsDouble(det::Exp(e), ref));
    }
    // Whole numbers as the run's rules use them (a score, a base).
    for (int s = 1; s < 100000; s += 7) worstLog = std::max(worstLog, UlpsDouble(det::Log(double(s)), std::log(double(s))));
    EXPECT_LE(worstLog, 2);
    EXPECT_LE(worstExp, 2);
}

// The bits of many results, hashed. Every target must give this value: a compiler, flag or C
// library that changed one result bit anywhere in the sweep changes it.
TEST(DetMath, FingerprintIsTheSameOnEveryTarget) {
    uint64_t h = 0xcbf29ce484222325ULL;
    // The order of calls is part of the hash, so reordering, adding or removing a mix call changes
    // the fingerprint even if the maths is the same. Multiplying by an odd constant loses no
    // information modulo 2^64, so a single changed result always alters the final value. The sign
    // of a zero counts too.
    auto mix = [&h](float v) {
        uint32_t b = std::bit_cast<uint32_t>(v);
        if (v != v) b = 0x7fc00000;  // NaN payloads and signs are not part of the contract
        h = (h ^ b) * 0x100000001b3ULL;
    };
    // 65537 is 2^16 + 1, so step k has k in both halves of the pattern: k = 0x3f80 gives
    // 0x3f803f80, about 1.0019. The 65536 steps thus meet every sign, every exponent and every
    // value of the top seven mantissa bits, and end exactly at 0xffffffff. NaN patterns are not
    // filtered out.
    for (uint64_t i = 0; i <= 0xffffffffULL; i += 65537) {
        const float x = std::bit_cast<float>(static_cast<uint32_t>(i));
        for (Unary f : {det::Sin, det::Cos, det::Tan, det::Asin, det::Acos, det::Atan, det::Exp, det::Log}) mix(f(x));
        mix(det::Atan2(x, 0.75f));
        mix(det::Pow(1.5f, x));
        // Negative arguments give NaN here, as the exponent is not whole; mix folds these into one
        // pattern.
        mix(det::Pow(x, 0.3f));
        // Covers the double version of Log. The product can exceed float's range but not double's.
        // Rounding to float means that a change in the double's last bits shows only when it moves
        // the result to another float.
        mix(static_cast<float>(det::Log(static_cast<double>(x) * 1e10)));
    }
    // Each revision's fingerprint: results that change without a new revision fail here, so a
    // replay of the old maths is never taken for one of the new.
    struct Pinned {
        uint32_t revision;
        uint64_t fingerprint;
    };
    // A deliberate change to the maths needs a new det::kRevision and a row here with the hash
    // that the failing assertion prints.
    const Pinned pinned[] = {{1, 0x8906aeb5b70a43c7ULL}};
    const Pinned* mine = nullptr;
    for (const Pinned& p : pinned)
        if (p.revision == det::kRevision) mine = &p;
    // Has to be an ASSERT, which leaves the test, because the next check dereferences the pointer.
    ASSERT_NE(mine, nullptr) << "add revision " << det::kRevision << " with fingerprint " << std::hex << h;
    EXPECT_EQ(h, mine->fingerprint) << std::hex << h << ": the results changed; bump det::kRevision";
}

}  // namespace
