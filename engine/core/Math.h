/*
 * Defines the engine's small math value types and the scalar functions they build on. Short
 * operations are inline, the longer ones live in Math.cpp. Rotations are usually built as a
 * Quaternion from degrees, then applied to a Vector3 directly or combined with position and scale
 * into a Matrix4x4. Vectors and quaternions compare with a tolerance, while Color and Rect compare
 * exactly. The types own no resources and can be copied freely.
 */
#pragma once
// Game math with the semantics of the common game engines: left-handed, +y up, +z forward,
// +x right; angles in degrees at the API; Euler rotations applied Z, then X, then Y about the
// parent's axes; Euler read-back in [0, 360).
#include <cmath>
#include <cstdint>
#include <ostream>

#include "engine/math/DetMath.h"

namespace engine {

// Stateless scalar helpers. The trigonometric functions here take and return radians; Deg2Rad and
// Rad2Deg convert to the degrees used by the vector and quaternion functions.
struct Mathf {
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    // The smallest positive denormal float, not the gap between 1 and the next float. Adding it to
    // 1 leaves 1, so it is no use as a general tolerance.
    static constexpr float Epsilon = 1.401298e-45f;
    static constexpr float Infinity = INFINITY;

    // A NaN fails both comparisons and passes through unchanged. The bounds are expected in order,
    // lo not above hi.
    static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    // A t outside 0 to 1 extrapolates: from 10 to 20 with t = 1.5 gives 25.
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // The inverse of Lerp, and it works with a above b too: (20, 10, 15) gives -5 / -10 = 0.5. An
    // empty range returns 0 instead of dividing by zero.
    static float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
    static float MoveTowards(float current, float target, float maxDelta);
    // Rounds halves to the even neighbour: RoundToInt(2.5) == 2, RoundToInt(3.5) == 4.
    static int RoundToInt(float f);
    static float Round(float f);
    // Rounds towards minus infinity, unlike a plain cast: -1.5 gives -2, where the cast alone
    // gives -1. The result must fit in an int.
    static int FloorToInt(float f) { return static_cast<int>(std::floor(f)); }
    static int CeilToInt(float f) { return static_cast<int>(std::ceil(f)); }
    // Logarithm of f in base p.
    static float Log(float f, float p) { return det::Log(f) / det::Log(p); }
    static float Log(float f) { return det::Log(f); }
    static bool Approximately(float a, float b);
    // Floor rather than truncation makes negatives wrap upwards: Repeat(-30, 360) is -30 + 360 =
    // 330. The clamp absorbs rounding error, so a tiny negative t can return length itself. The
    // length must be positive.
    static float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
    static float PingPong(float t, float length);
    static float DeltaAngle(float current, float target);
    static float LerpAngle(float a, float b, float t);
    static float SmoothStep(float from, float to, float t);
    // Zero counts as positive, so the result is never 0 and can be used directly as a factor.
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
    static float Abs(float f) { return std::fabs(f); }
    static float Sqrt(float f) { return std::sqrt(f); }
    // The transcendental functions are the simulation's own (engine/math/DetMath.h): the same bits
    // on every target.
    static float Sin(float f) { return det::Sin(f); }
    static float Cos(float f) { return det::Cos(f); }
    static float Tan(float f) { return det::Tan(f); }
    static float Asin(float f) { return det::Asin(f); }
    static float Acos(float f) { return det::Acos(f); }
    static float Atan(float f) { return det::Atan(f); }
    // Takes y first, and uses both signs to find the quadrant.
    static float Atan2(float y, float x) { return det::Atan2(y, x); }
    static float Exp(float f) { return det::Exp(f); }
    static float Pow(float f, float p) { return det::Pow(f, p); }
    // When a comparison involves NaN the second argument is returned, so the order matters.
    // Vector3::Min and Max use fmin and fmax, which prefer the number.
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
};

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    static constexpr Vector2 up() { return {0, 1}; }
    static constexpr Vector2 right() { return {1, 0}; }

    float magnitude() const { return std::sqrt(x * x + y * y); }
    // Enough for comparing lengths against a squared limit, without the square root.
    constexpr float sqrMagnitude() const { return x * x + y * y; }
    Vector2 normalized() const;
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b);
    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDelta);
    // Multiplies component by component; it does not change the vector in place.
    static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Equal when closer than 1e-5, as game code expects of positions.
    bool operator==(Vector2 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
};
// Lets the scalar stand on the left, which a member operator cannot do.
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

// Serves as position, direction, scale and Euler angles alike; nothing in the type tells them
// apart.
struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // A Vector2 converts implicitly because nothing is lost, z being 0. The way back is explicit
    // since it drops z.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 normalized() const;
    // Changes this vector in place, whereas the static Quaternion::Normalize returns a new value
    // and leaves its argument alone.
    void Normalize() { *this = normalized(); }
    explicit operator Vector2() const { return {x, y}; }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        // Cross(right, up) is (0, 0, 1), which is forward. The order matters: swapping a and b
        // flips the sign.
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Unsigned angle in degrees, 0 when either vector is (nearly) zero.
    static float Angle(Vector3 from, Vector3 to);
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
    static Vector3 Project(Vector3 v, Vector3 onNormal);
    // Subtracts the part along the normal, which need not have unit length. With a zero normal
    // Project returns zero and v comes back unchanged.
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }
    // The normal must have unit length, or the reflected part is scaled wrongly. For example (1,
    // -1, 0) against up has a dot of -1 and becomes (1, 1, 0).
    static Vector3 Reflect(Vector3 dir, Vector3 normal) { return dir - normal * (2.0f * Dot(dir, normal)); }
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Min(Vector3 a, Vector3 b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)}; }
    static Vector3 Max(Vector3 a, Vector3 b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    // Index 0 is x and 1 is y; every other value reads z, with no range check.
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    // Tolerant, so not transitive: a may equal b and b equal c while a differs from c. Keep it out
    // of hashing and ordered lookups.
    bool operator==(Vector3 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // MultiplyPoint passes w = 1 so that the translation column takes effect; w = 0 would cancel
    // it.
    constexpr Vector4(Vector3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    constexpr Vector3 xyz() const { return {x, y, z}; }
};

// A rotation with vector part x, y, z and scalar part w. The default is the identity, not all
// zeros. Most operations expect unit length, and the raw four-value constructor does not enforce
// it.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    // Rotation by z degrees about z, then x about x, then y about y.
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // Rotation whose forward (+z) is `forward` and whose up is as close to `upwards` as possible.
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards = Vector3::up());
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    // The conjugate, which equals the inverse only for a unit quaternion. Normalise first when the
    // length may have drifted.
    static Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
    // For unit quaternions this is the cosine of half the angle between the rotations, up to sign.
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Angle in degrees between two rotations.
    static float Angle(Quaternion a, Quaternion b);
    // Turns at a constant rate along the shorter arc. Lerp is cheaper and follows the same arc,
    // but its speed varies a little.
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
    static Quaternion Normalize(Quaternion q);

    // Euler angles (degrees) in [0, 360) that Euler() maps back to this rotation.
    Vector3 eulerAngles() const;
    Quaternion normalized() const { return Normalize(*this); }
    void ToAngleAxis(float& degrees, Vector3& axis) const;

    Quaternion operator*(Quaternion r) const;
    Vector3 operator*(Vector3 v) const;
    // Same rotation (q and -q included) within float tolerance.
    bool operator==(Quaternion o) const { return std::fabs(Dot(*this, o)) > 1.0f - 1e-6f; }
};

// Transforms column vectors, so in A * B the matrix B acts first. A default-constructed matrix is
// all zeros; start from identity() when a neutral transform is wanted.
struct Matrix4x4 {
    float m[16] = {};  // column-major: m[col * 4 + row]

    static Matrix4x4 identity();
    static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
    static Matrix4x4 Translate(Vector3 t);
    static Matrix4x4 Rotate(Quaternion r);
    static Matrix4x4 Scale(Vector3 s);

    // Columns lie next to each other in memory: at(0, 3) is m[12], the x translation.
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    Vector4 GetColumn(int c) const { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]}; }
    // Reads the translation column, which is where the matrix sends the local origin if the bottom
    // row is (0, 0, 0, 1).
    Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector4 operator*(Vector4 v) const;
    Matrix4x4 inverse() const;
    Matrix4x4 transpose() const;
    Vector3 MultiplyPoint(Vector3 p) const;     // with perspective divide
    Vector3 MultiplyPoint3x4(Vector3 p) const;  // affine
    Vector3 MultiplyVector(Vector3 v) const;    // rotation and scale only
};

// Float channels that are not clamped, so sums and products may exceed 1. The default is opaque
// black, whereas clear() has alpha 0.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color FromRGBA8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        // Dividing by 255 rather than 256 makes a full byte exactly 1; 128 gives about 0.502.
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    // Takes 0xRRGGBB: 0xFF8000 gives red 1, green about 0.502 and blue 0. Alpha is 1, and bits
    // above the low 24 are ignored.
    static constexpr Color Hex(uint32_t rgb) {
        return FromRGBA8((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    static Color Lerp(Color a, Color b, float t);
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Scales alpha together with the colour, so halving an opaque colour also makes it half
    // transparent.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    bool operator==(const Color& o) const = default;
};

// Stored as the minimum corner plus a size, so moving x or y shifts the whole rectangle.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
    constexpr Vector2 size() const { return {width, height}; }
    // The minimum edges are inside and the maximum edges outside, so a point on the border of two
    // touching rectangles belongs to one of them. A zero or negative size contains nothing.
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const Rect& o) const = default;
};

struct Ray {
    Vector3 origin;
    Vector3 direction;  // normalized
    Ray() = default;
    // Normalising here makes distances along the ray real lengths. Writing direction directly
    // skips this, so the writer must keep it at unit length. A default ray has a zero direction,
    // and GetPoint then returns the origin.
    Ray(Vector3 o, Vector3 d) : origin(o), direction(d.normalized()) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A plane n·p + distance = 0.
struct Plane {
    // The default plane is y = 0, facing up.
    Vector3 normal = Vector3::up();
    float distance = 0;
    Plane() = default;
    // The distance is computed from the already normalised member, which relies on normal being
    // declared before distance. With normal (0, 2, 0) and point (0, 3, 0), the normal becomes (0,
    // 1, 0) and the distance -3.
    Plane(Vector3 inNormal, Vector3 inPoint) : normal(inNormal.normalized()), distance(-Vector3::Dot(normal, inPoint)) {}
    // Signed: positive on the side the normal points to, negative behind it.
    float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
    // True when the ray meets the plane in front of its origin; `enter` is the distance along it.
    // A parallel ray gives false with enter 0; a plane behind gives false with a negative enter.
    bool Raycast(const Ray& ray, float& enter) const;
};

std::ostream& operator<<(std::ostream& os, Vector2 v);
std::ostream& operator<<(std::ostream& os, Vector3 v);
std::ostream& operator<<(std::ostream& os, Quaternion q);
std::ostream& operator<<(std::ostream& os, Color c);

}  // namespace engine
