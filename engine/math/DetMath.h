#pragma once
// The simulation's transcendental functions, computed by this project's own code so that every
// target (x86-64, arm64, WebAssembly; GCC or clang; any C library) gets the same bits.
//
// Each function works in double precision with additions, subtractions, multiplications,
// divisions and square roots only (IEEE rounds each of them exactly, everywhere; the build
// forbids fused multiply-adds), and rounds once to float at the end:
//   - sin, cos, tan: reduction by pi/2 (a three-part constant below 2^19, the bits of 2/pi as
//     integers above), then Taylor polynomials on [-pi/4, pi/4];
//   - atan: atan(x) = pi/2 - atan(1/x) above 1, pi/6 + atan((x*sqrt3 - 1)/(x + sqrt3)) above
//     2 - sqrt3, then a Taylor polynomial; atan2, asin and acos through it;
//   - exp: x = k*ln2 + r, |r| <= ln2/2, a Taylor polynomial, times 2^k;
//   - log: x = m * 2^e with m in [sqrt(1/2), sqrt(2)), log m = 2 atanh((m - 1)/(m + 1)) by its
//     series; pow(x, y) = exp(y log x) with the C rules for signs, zeros and infinities.
// Error: every float result is within 1 ulp of the exact value (the double kernels are good to
// about 2^-45 relative, so results are nearly always the correctly rounded ones); the double
// Log and Exp are within a few ulp of double. tests/engine/math/DetMathTest.cpp holds the table of
// known values and the sweep against the C library.
//
// Square root, absolute value, floor, ceil and fmod are exact in IEEE arithmetic: every C library
// returns the same bits for them, so the simulation keeps using the standard ones.
#include <cstdint>

namespace engine::det {

// The revision of these functions: bump it with any change that can change one result bit. It is
// part of the simulation's version (game/run/Replay.h).
inline constexpr uint32_t kRevision = 1;

float Sin(float x);
float Cos(float x);
float Tan(float x);
float Asin(float x);  // NaN outside [-1, 1]
float Acos(float x);  // NaN outside [-1, 1]
float Atan(float x);
float Atan2(float y, float x);
float Exp(float x);
float Log(float x);
float Pow(float x, float y);

double Exp(double x);
double Log(double x);

}  // namespace engine::det
