#include "engine/math/DetMath.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine::det {

namespace {

// The bits of a value as another type of the same size (std::bit_cast, which not every standard
// library of the targets has yet).
template <class To, class From>
To BitCast(From from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// pi/2 in three parts of 33, 33 and 53 bits: k * part is exact for |k| < 2^20.
constexpr double kPio2_1 = 0x1.921fb544p+0;
constexpr double kPio2_2 = 0x1.0b4611a6p-34;
constexpr double kPio2_3 = 0x1.3198a2e037073p-69;
constexpr double kPio2 = 0x1.921fb54442d18p+0;   // pi/2 rounded
constexpr double kPio2Lo = 0x1.1a62633145c07p-54;  // pi/2 - kPio2
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kPio6 = 0x1.0c152382d7366p-1;
constexpr double kSqrt3 = 1.7320508075688772;  // rounded to nearest
constexpr double kTan15 = 0.2679491924311227;  // 2 - sqrt(3), tan(pi/12)
constexpr double k2opi = 0x1.45f306dc9c883p-1;  // 2/pi rounded
// ln 2 in a 32-bit part (k * part exact for |k| < 2^21) and the rest.
constexpr double kLn2Hi = 0x1.62e42feep-1;
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
constexpr double kSqrt2 = 1.4142135623730951;

// The binary digits of 2/pi, 32 to a word, after two words of zeros (the digits "before the
// point"), so that a window may start left of the first digit.
constexpr uint32_t kTwoOverPi[] = {0,          0,          0xA2F9836E, 0x4E441529, 0xFC2757D1,
                                   0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561};

// 32 digits of 2/pi starting at digit q (digit 1 is the first after the point; digits before it
// are 0). Valid for -63 <= q <= 224.
uint32_t TwoOverPiBits(int q) {
    const int v = q - 1 + 64;
    const int idx = v / 32, sh = v % 32;
    const uint64_t w = (static_cast<uint64_t>(kTwoOverPi[idx]) << 32) | kTwoOverPi[idx + 1];
    return static_cast<uint32_t>((w << sh) >> 32);
}

// x = n * pi/2 + r with |r| <= about pi/4; returns n mod 4 and sets r. x finite.
int ReducePio2(float xf, double& r) {
    const double x = xf;
    const double ax = x < 0 ? -x : x;
    if (ax <= 0x1.921fb6p-1) {  // pi/4, rounded up
        r = x;
        return 0;
    }
    if (ax < 0x1p19) {
        const int k = static_cast<int>(x * k2opi + (x < 0 ? -0.5 : 0.5));
        const double fk = k;
        r = ((x - fk * kPio2_1) - fk * kPio2_2) - fk * kPio2_3;
        return k & 3;
    }
    // |x| = M * 2^E with a 24-bit integer M. x * 2/pi mod 4 comes from the 96 digits of 2/pi
    // starting at digit E - 1 (earlier ones give multiples of 4): (M * window mod 2^96) * 2^-94.
    const uint32_t bits = BitCast<uint32_t>(xf);
    const int e = static_cast<int>((bits >> 23) & 0xff) - 150;
    const uint64_t m = (bits & 0x7fffff) | 0x800000;
    const int p = e - 1;
    const uint64_t c2 = TwoOverPiBits(p), c1 = TwoOverPiBits(p + 32), c0 = TwoOverPiBits(p + 64);
    const uint64_t lo = m * c0;
    const uint64_t mid = m * c1 + (lo >> 32);
    const uint32_t hi = static_cast<uint32_t>(m * c2 + (mid >> 32));
    int n = static_cast<int>(hi >> 30);
    // The fraction, 62 bits from hi and mid, then the last 32.
    const uint64_t frac62 = (static_cast<uint64_t>(hi & 0x3fffffff) << 32) | (mid & 0xffffffff);
    double f = static_cast<double>(frac62) * 0x1p-62 + static_cast<double>(lo & 0xffffffff) * 0x1p-94;
    if (f >= 0.5) {
        f -= 1.0;
        n += 1;
    }
    r = f * kPio2;
    if (xf < 0) {
        r = -r;
        n = -n;
    }
    return n & 3;
}

// Taylor kernels on |r| <= pi/4 (error below 2^-45 relative).
double SinKernel(double r) {
    constexpr double s3 = -1.0 / 6, s5 = 1.0 / 120, s7 = -1.0 / 5040, s9 = 1.0 / 362880,
                     s11 = -1.0 / 39916800, s13 = 1.0 / 6227020800, s15 = -1.0 / 1307674368000;
    const double z = r * r;
    return r + r * z * (s3 + z * (s5 + z * (s7 + z * (s9 + z * (s11 + z * (s13 + z * s15))))));
}

double CosKernel(double r) {
    constexpr double c2 = -1.0 / 2, c4 = 1.0 / 24, c6 = -1.0 / 720, c8 = 1.0 / 40320, c10 = -1.0 / 3628800,
                     c12 = 1.0 / 479001600, c14 = -1.0 / 87178291200, c16 = 1.0 / 20922789888000;
    const double z = r * r;
    return 1.0 + z * (c2 + z * (c4 + z * (c6 + z * (c8 + z * (c10 + z * (c12 + z * (c14 + z * c16)))))));
}

// atan on |t| <= 2 - sqrt(3) (t^2 <= 0.0718): Taylor to t^27, error below 2^-55 relative.
constexpr auto kAtanCoefficients = [] {
    std::array<double, 14> c{};
    for (int k = 0; k < 14; ++k) c[k] = (k % 2 == 0 ? 1.0 : -1.0) / (2 * k + 1);
    return c;
}();

double AtanKernel(double t) {
    const double z = t * t;
    double s = kAtanCoefficients[13];
    for (int k = 12; k >= 0; --k) s = kAtanCoefficients[k] + z * s;
    return t * s;
}

// atan of a >= 0 (a may be +inf).
double AtanPositive(double a) {
    bool inverted = false;
    if (a > 1) {
        a = 1 / a;
        inverted = true;
    }
    double v;
    if (a > kTan15) v = kPio6 + AtanKernel((a * kSqrt3 - 1) / (a + kSqrt3));
    else v = AtanKernel(a);
    return inverted ? (kPio2 - v) + kPio2Lo : v;
}

double AtanD(double x) {
    if (x != x) return x;
    return x < 0 ? -AtanPositive(-x) : AtanPositive(x);
}

double Atan2D(double y, double x) {
    if (x != x || y != y) return kNaN;
    const bool yNeg = BitCast<uint64_t>(y) >> 63, xNeg = BitCast<uint64_t>(x) >> 63;
    const double ay = yNeg ? -y : y, ax = xNeg ? -x : x;
    double v;
    if (ay == 0) v = xNeg ? kPi : 0.0;
    else if (ax == 0) v = kPio2;
    else if (ax == kInf && ay == kInf) v = xNeg ? 3 * kPi / 4 : kPi / 4;
    else {
        v = AtanPositive(ay / ax);
        if (xNeg) v = kPi - v;
    }
    return yNeg ? -v : v;
}

// 1/n! for n = 0..14.
constexpr auto kExpCoefficients = [] {
    std::array<double, 15> c{};
    double f = 1;
    for (int n = 0; n < 15; ++n) {
        if (n > 0) f *= n;  // exact: 14! < 2^53
        c[n] = 1.0 / f;
    }
    return c;
}();

// 1/(2k + 1) for k = 0..10.
constexpr auto kLogCoefficients = [] {
    std::array<double, 11> c{};
    for (int k = 0; k < 11; ++k) c[k] = 1.0 / (2 * k + 1);
    return c;
}();

bool IsOddInteger(float y) {
    const float ay = y < 0 ? -y : y;
    if (ay >= 0x1p24f) return false;  // all such floats are even integers
    const int32_t i = static_cast<int32_t>(y);
    return static_cast<float>(i) == y && (i & 1) != 0;
}

bool IsInteger(float y) {
    const float ay = y < 0 ? -y : y;
    if (ay >= 0x1p23f) return true;  // and the infinities, which count as even
    return static_cast<float>(static_cast<int32_t>(y)) == y;
}

}  // namespace

double Exp(double x) {
    if (x != x) return x;
    if (x > 709.8) return kInf;
    if (x < -745.2) return 0.0;
    const int k = static_cast<int>(x * kInvLn2 + (x < 0 ? -0.5 : 0.5));
    const double fk = k;
    const double r = (x - fk * kLn2Hi) - fk * kLn2Lo;
    // Taylor to r^14 on |r| <= 0.35: error below 2^-58.
    double s = kExpCoefficients[14];
    for (int n = 13; n >= 0; --n) s = kExpCoefficients[n] + r * s;
    // 2^k, in two factors when k is below the normal range.
    if (k < -1021) {
        s *= BitCast<double>(static_cast<uint64_t>(k + 1023 + 600) << 52);
        return s * 0x1p-600;
    }
    if (k > 1023) return s * 2.0 * BitCast<double>(static_cast<uint64_t>(k - 1 + 1023) << 52);
    return s * BitCast<double>(static_cast<uint64_t>(k + 1023) << 52);
}

double Log(double x) {
    if (x != x || x < 0) return kNaN;
    if (x == 0) return -kInf;
    if (x == kInf) return x;
    int e = 0;
    if (x < 0x1p-1022) {  // subnormal: make it normal
        x *= 0x1p54;
        e = -54;
    }
    const uint64_t bits = BitCast<uint64_t>(x);
    e += static_cast<int>(bits >> 52) - 1023;
    double m = BitCast<double>((bits & 0xfffffffffffffULL) | 0x3ff0000000000000ULL);  // [1, 2)
    if (m > kSqrt2) {
        m *= 0.5;
        e += 1;
    }
    const double f = m - 1;  // exact
    const double s = f / (2 + f);
    const double z = s * s;
    // 2 atanh(s) = 2 (s + s^3/3 + ... + s^21/21), |s| <= 0.1716: error below 2^-57.
    double p = kLogCoefficients[10];
    for (int k = 9; k >= 0; --k) p = kLogCoefficients[k] + z * p;
    const double logm = 2 * s * p;
    const double fe = e;
    return fe * kLn2Hi + (fe * kLn2Lo + logm);
}

float Sin(float x) {
    if (!(x - x == 0)) return std::numeric_limits<float>::quiet_NaN();  // NaN or infinite
    if (x == 0) return x;  // keeps the sign of zero
    double r;
    const int n = ReducePio2(x, r);
    double v;
    switch (n) {
        case 0: v = SinKernel(r); break;
        case 1: v = CosKernel(r); break;
        case 2: v = -SinKernel(r); break;
        default: v = -CosKernel(r); break;
    }
    return static_cast<float>(v);
}

float Cos(float x) {
    if (!(x - x == 0)) return std::numeric_limits<float>::quiet_NaN();
    double r;
    const int n = ReducePio2(x, r);
    double v;
    switch (n) {
        case 0: v = CosKernel(r); break;
        case 1: v = -SinKernel(r); break;
        case 2: v = -CosKernel(r); break;
        default: v = SinKernel(r); break;
    }
    return static_cast<float>(v);
}

float Tan(float x) {
    if (!(x - x == 0)) return std::numeric_limits<float>::quiet_NaN();
    if (x == 0) return x;
    double r;
    const int n = ReducePio2(x, r);
    const double s = SinKernel(r), c = CosKernel(r);
    return static_cast<float>((n & 1) ? -c / s : s / c);
}

float Atan(float x) { return static_cast<float>(AtanD(x)); }

float Atan2(float y, float x) { return static_cast<float>(Atan2D(y, x)); }

float Asin(float xf) {
    const double x = xf;
    if (!(x >= -1 && x <= 1)) return std::numeric_limits<float>::quiet_NaN();
    // (1 - x)(1 + x) is exact for a float x.
    const double c = std::sqrt((1 - x) * (1 + x));
    const double v = AtanPositive(std::fabs(x) / c);  // ax / 0 = +inf at |x| = 1
    return static_cast<float>(BitCast<uint32_t>(xf) >> 31 ? -v : v);
}

float Acos(float xf) {
    const double x = xf;
    if (!(x >= -1 && x <= 1)) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(Atan2D(std::sqrt((1 - x) * (1 + x)), x));
}

float Exp(float x) { return static_cast<float>(Exp(static_cast<double>(x))); }

float Log(float x) { return static_cast<float>(Log(static_cast<double>(x))); }

float Pow(float x, float y) {
    if (y == 0 || x == 1) return 1.0f;
    if (x != x || y != y) return std::numeric_limits<float>::quiet_NaN();
    const bool negative = BitCast<uint32_t>(x) >> 31;
    const double ax = negative ? -static_cast<double>(x) : static_cast<double>(x);
    if (negative && ax != kInf && ax != 0 && !IsInteger(y)) return std::numeric_limits<float>::quiet_NaN();
    const bool flip = negative && IsOddInteger(y);
    double v;
    if (ax == 1) v = 1;  // (-1)^(+-inf) and (-1)^integer
    else if (ax == 0) v = y < 0 ? kInf : 0.0;
    else if (ax == kInf) v = y < 0 ? 0.0 : kInf;
    else v = Exp(static_cast<double>(y) * Log(ax));
    return static_cast<float>(flip ? -v : v);
}

}  // namespace engine::det
