/*
 * Implements the out-of-line part of the math types: scalar helpers, vectors, quaternions, 4x4
 * matrices, colour blending and the ray-plane test. Euler angles and axis-angle pairs become
 * quaternions, quaternions become rotation matrices through ToRot3, and FromRot3 goes the other
 * way for LookRotation. Sines, cosines and their inverses come from det::, while square roots and
 * rounding use the standard library. Near-zero lengths are caught before division in the
 * normalising functions, which return a zero vector or the identity rotation instead. No state is
 * kept between calls.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cfenv>

namespace engine {

// Steps by at most maxDelta and lands exactly on the target: from 0 towards 10 by 3 gives 3, from
// 9 gives 10. A negative maxDelta moves away from the target.
float Mathf::MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

// The cast is defined only while the rounded value fits in an int, so callers must keep f finite
// and in range.
int Mathf::RoundToInt(float f) { return static_cast<int>(Round(f)); }

float Mathf::Round(float f) {
    // std::nearbyint follows the current rounding mode, which is round-half-to-even by default.
    const int mode = std::fegetround();
    // The rounding mode belongs to the thread's floating-point environment, so it is switched for
    // this one call and put back below. Otherwise later arithmetic on the thread would round
    // differently.
    if (mode != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    const float r = std::nearbyint(f);
    if (mode != FE_TONEAREST) std::fesetround(mode);
    return r;
}

// The tolerance is a millionth of the larger magnitude, so it grows with the values. The tiny
// Epsilon * 8 floor keeps the strict comparison true for two zeros, where the relative part is 0.
bool Mathf::Approximately(float a, float b) {
    return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), Epsilon * 8);
}

// Folds t into a triangle wave of period 2 * length. With t = 5 and length = 3, Repeat gives 5 and
// the result is 3 - |5 - 3| = 1.
float Mathf::PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

// Gives the shorter signed turn, with exactly 180 staying positive. From 350 to 10, Repeat(-340,
// 360) is 20; from 10 to 350 it is 340, which becomes -20.
float Mathf::DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

// Goes the short way round, but the result is not wrapped: halfway from 350 to 10 is 350 + 20 *
// 0.5 = 360, not 0.
float Mathf::LerpAngle(float a, float b, float t) {
    float delta = Repeat(b - a, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return a + delta * Clamp01(t);
}

float Mathf::SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    // The cubic 3t² - 2t³ has zero slope at both ends, so motion eases in and out. For example t =
    // 0.25 becomes 0.1875 - 0.03125 = 0.15625.
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

Vector2 Vector2::normalized() const {
    const float m = magnitude();
    // Vectors no longer than 1e-5 become zero, so callers can test the result for zero to detect a
    // missing direction. A NaN magnitude fails the comparison and gives zero too.
    return m > 1e-5f ? *this / m : zero();
}
float Vector2::Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDelta) {
    const Vector2 d = target - current;
    const float dist = d.magnitude();
    // The zero test matters when maxDelta is negative: the first comparison then fails even at
    // distance 0, and the step below would divide by zero.
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d / dist * maxDelta;
}

Vector3 Vector3::normalized() const {
    const float m = magnitude();
    return m > 1e-5f ? *this / m : zero();
}

float Vector3::Angle(Vector3 from, Vector3 to) {
    const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    // The angle to a zero-length vector is undefined, so it reads as 0 rather than dividing by
    // nearly nothing.
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine of parallel vectors slightly beyond 1, outside the domain of
    // the arc cosine.
    const float dot = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return det::Acos(dot) * Mathf::Rad2Deg;
}

// The sign tells whether the cross product points along the axis: forward to right about up is
// +90, right to forward is -90. Parallel and opposite vectors have a zero cross product, and
// Sign(0) is 1, so they give a non-negative angle.
float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    const float angle = Angle(from, to);
    const float sign = Mathf::Sign(Dot(axis, Cross(from, to)));
    return angle * sign;
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    const Vector3 d = target - current;
    const float dist = d.magnitude();
    if (dist <= maxDistanceDelta || dist == 0.0f) return target;
    return current + d / dist * maxDistanceDelta;
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
    const float sqr = onNormal.sqrMagnitude();
    if (sqr < 1e-15f) return zero();
    // Dividing by the squared length lets onNormal have any length. Projecting (3, 4, 0) on (2, 0,
    // 0) gives (2, 0, 0) * (6 / 4) = (3, 0, 0).
    return onNormal * (Dot(v, onNormal) / sqr);
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    const float sqr = v.sqrMagnitude();
    // Squares are compared first, so a vector within the limit comes back unchanged and without a
    // square root.
    if (sqr > maxLength * maxLength) return v / std::sqrt(sqr) * maxLength;
    return v;
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    const Vector3 n = axis.normalized();
    if (n.sqrMagnitude() == 0.0f) return identity();
    // A quaternion stores the half angle, because rotating a vector applies the quaternion twice,
    // once on each side.
    const float half = degrees * Mathf::Deg2Rad * 0.5f;
    const float s = det::Sin(half);
    return {n.x * s, n.y * s, n.z * s, det::Cos(half)};
}

Quaternion Quaternion::Euler(float x, float y, float z) {
    // The rightmost factor acts first, so this order is what applies z, then x, then y.
    // eulerAngles() relies on the same order and must change with it.
    return AngleAxis(y, Vector3::up()) * AngleAxis(x, Vector3::right()) * AngleAxis(z, Vector3::forward());
}

// Hamilton product: (a * b) * v equals a * (b * v), so the right operand is applied first.
// Swapping operands generally gives a different rotation.
Quaternion Quaternion::operator*(Quaternion r) const {
    return {w * r.x + x * r.w + y * r.z - z * r.y, w * r.y + y * r.w + z * r.x - x * r.z,
            w * r.z + z * r.w + x * r.y - y * r.x, w * r.w - x * r.x - y * r.y - z * r.z};
}

Vector3 Quaternion::operator*(Vector3 v) const {
    // v' = v + 2w(q×v) + 2 q×(q×v)
    const Vector3 q{x, y, z};
    // Holds 2(q×v), which both remaining terms share. The shortcut holds for unit quaternions, and
    // nothing here normalises.
    const Vector3 t = Vector3::Cross(q, v) * 2.0f;
    return v + t * w + Vector3::Cross(q, t);
}

Quaternion Quaternion::Normalize(Quaternion q) {
    const float m = std::sqrt(Dot(q, q));
    if (m < 1e-12f) return identity();
    return {q.x / m, q.y / m, q.z / m, q.w / m};
}

namespace {

// Rotation matrix entries of a unit quaternion (row, column).
struct Rot3 {
    float m[3][3];
};

// The formulas assume a unit quaternion, so both callers normalise first. Column c of the result
// is where axis c ends up.
Rot3 ToRot3(Quaternion q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return {{{1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)},
             {2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx)},
             {2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy)}}};
}

// Recovers a quaternion from a rotation matrix by first solving for a component that is not small,
// then dividing by it. The trace is 4w² - 1, so a positive trace means |w| > 0.5; otherwise the
// largest diagonal entry picks x, y or z. For a half turn about y the diagonal is (-1, 1, -1): the
// y branch gets s = 4 and y = 1.
Quaternion FromRot3(const float m[3][3]) {
    Quaternion q;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2;
        q.w = 0.25f * s;
        q.x = (m[2][1] - m[1][2]) / s;
        q.y = (m[0][2] - m[2][0]) / s;
        q.z = (m[1][0] - m[0][1]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2;
        q.w = (m[2][1] - m[1][2]) / s;
        q.x = 0.25f * s;
        q.y = (m[0][1] + m[1][0]) / s;
        q.z = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] > m[2][2]) {
        const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2;
        q.w = (m[0][2] - m[2][0]) / s;
        q.x = (m[0][1] + m[1][0]) / s;
        q.y = 0.25f * s;
        q.z = (m[1][2] + m[2][1]) / s;
    } else {
        const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2;
        q.w = (m[1][0] - m[0][1]) / s;
        q.x = (m[0][2] + m[2][0]) / s;
        q.y = (m[1][2] + m[2][1]) / s;
        q.z = 0.25f * s;
    }
    // Removes the rounding error left by the square root and the divisions.
    return Quaternion::Normalize(q);
}

float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    // fmod keeps the sign of its input, so -30 stays -30 and needs a full turn added to become
    // 330.
    if (r < 0) r += 360.0f;
    // Adding 360 to a tiny negative such as -1e-6 rounds to exactly 360 in float, which would
    // break the half-open range.
    if (r >= 360.0f) r -= 360.0f;
    // Values that print as 360 after float rounding read as 0.
    if (r > 359.9999f) r = 0.0f;
    return r;
}

}  // namespace

Vector3 Quaternion::eulerAngles() const {
    // R = Ry · Rx · Rz, so m[1][2] = -sin(x), m[0][2] = sin(y)cos(x), m[2][2] = cos(y)cos(x),
    // m[1][0] = cos(x)sin(z), m[1][1] = cos(x)cos(z).
    const Rot3 r = ToRot3(Normalize(*this));
    // Rounding may carry the sine a little past ±1, where the arc sine has no value.
    const float sx = Mathf::Clamp(-r.m[1][2], -1.0f, 1.0f);
    float ex, ey, ez;
    // Close to ±90 degrees of pitch, cos(x) nears zero and the atan2 arguments below would be
    // mostly rounding noise. The limit lies about 0.06 degrees from vertical.
    if (std::fabs(sx) < 0.9999995f) {
        ex = det::Asin(sx);
        ey = det::Atan2(r.m[0][2], r.m[2][2]);
        ez = det::Atan2(r.m[1][0], r.m[1][1]);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        ex = sx > 0 ? Mathf::PI / 2 : -Mathf::PI / 2;
        // Only the combined yaw and roll can be recovered here. Euler(90, 30, 10) reads back as
        // (90, 20, 0), which is the same rotation.
        ey = det::Atan2(-r.m[2][0], r.m[0][0]);
        ez = 0;
    }
    return {Wrap360(ex * Mathf::Rad2Deg), Wrap360(ey * Mathf::Rad2Deg), Wrap360(ez * Mathf::Rad2Deg)};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
    const Quaternion q = Normalize(*this);
    // The angle runs from 0 to 360, since a negative w gives a half angle above 90 degrees.
    degrees = 2.0f * det::Acos(Mathf::Clamp(q.w, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    const float s = std::sqrt(std::fmax(0.0f, 1.0f - q.w * q.w));
    // Without a rotation the axis is undefined, so +x stands in and the caller still gets a unit
    // vector.
    axis = s < 1e-6f ? Vector3::right() : Vector3{q.x / s, q.y / s, q.z / s};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards) {
    const Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0.0f) return identity();
    // In this left-handed frame up × forward points right. Swapping the operands would mirror the
    // basis.
    Vector3 r = Vector3::Cross(upwards, f);
    if (r.sqrMagnitude() < 1e-12f) {
        // Forward parallel to up: the rotation that turns +z onto forward.
        return FromToRotation(Vector3::forward(), f);
    }
    r = r.normalized();
    const Vector3 u = Vector3::Cross(f, r);
    // The basis vectors are the columns, so the matrix sends +x to r, +y to u and +z to f.
    const float m[3][3] = {{r.x, u.x, f.x}, {r.y, u.y, f.y}, {r.z, u.z, f.z}};
    return FromRot3(m);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    const Vector3 a = from.normalized(), b = to.normalized();
    const float d = Vector3::Dot(a, b);
    if (d > 1.0f - 1e-6f) return identity();
    // Opposite vectors leave the cross product and 1 + d near zero, so the axis must be chosen: a
    // perpendicular to a, built from +x, or from +y when a lies along x.
    if (d < -1.0f + 1e-6f) {
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
        return AngleAxis(180.0f, axis);
    }
    const Vector3 c = Vector3::Cross(a, b);
    // Adding 1 to the cosine gives the half-angle quaternion without trigonometry. From +x to +y,
    // (0, 0, 1, 1) normalises to 90 degrees about z. A zero input vector gives (0, 0, 0, 1), the
    // identity.
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // The absolute value makes q and -q, which are the same rotation, count as equal.
    const float d = std::fmin(std::fabs(Dot(Normalize(a), Normalize(b))), 1.0f);
    // Rotations less than about 0.16 degrees apart read as 0, and RotateTowards then snaps to its
    // target.
    return d > 1.0f - 1e-6f ? 0.0f : det::Acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    float d = Dot(a, b);
    // q and -q turn alike, so negating b picks the shorter arc.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations sin(theta) approaches zero and the weights become unstable; a
    // normalised linear blend is practically the same there.
    if (d > 0.9995f) return Lerp(a, b, t);
    const float theta = det::Acos(d);
    const float s = det::Sin(theta);
    const float wa = det::Sin((1 - t) * theta) / s, wb = det::Sin(t * theta) / s;
    return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // The step becomes a fraction of the whole arc: 30 of 90 degrees gives t = 1/3. Slerp clamps a
    // negative fraction to 0, so a negative delta stays put.
    return Slerp(from, to, std::fmin(1.0f, maxDegreesDelta / angle));
}

Matrix4x4 Matrix4x4::identity() {
    Matrix4x4 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
    Matrix4x4 r = identity();
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
    const Rot3 rot = ToRot3(Quaternion::Normalize(q));
    Matrix4x4 r = identity();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) r.at(row, col) = rot.m[row][col];
    return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 r = identity();
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    return r;
}

// Builds Translate * Rotate * Scale directly. Scaling the columns of the rotation equals
// multiplying by the scale on the right, so points are scaled first, then rotated, then moved.
Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
    Matrix4x4 r = Rotate(q);
    for (int row = 0; row < 3; ++row) {
        r.at(row, 0) *= s.x;
        r.at(row, 1) *= s.y;
        r.at(row, 2) *= s.z;
    }
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            // Row of the left matrix times column of the right one: with column vectors, o acts
            // first.
            for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, col);
            r.at(row, col) = s;
        }
    return r;
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
            at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
            at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r.at(row, col) = at(col, row);
    return r;
}

Matrix4x4 Matrix4x4::inverse() const {
    // Cofactor expansion (column-major layout as in the usual GL helper).
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // First row of the adjugate times first column of the matrix. The local name hides the det
    // namespace for the rest of this function.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4x4 r;
    // The limit is absolute and the determinant shrinks with the cube of a uniform scale: a scale
    // of 1e-7 gives 1e-21 and counts as singular.
    if (std::fabs(det) < 1e-20f) return r;  // singular: zero matrix
    det = 1.0f / det;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * det;
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    const Vector4 v = *this * Vector4(p, 1.0f);
    // With w at 0 there is nothing to divide by, so the undivided coordinates are returned.
    return v.w != 0 ? Vector3{v.x / v.w, v.y / v.w, v.z / v.w} : v.xyz();
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}

// Leaves out the translation column, so a direction does not shift with the object's position.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z, at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

Color Color::Lerp(Color a, Color b, float t) {
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool Plane::Raycast(const Ray& ray, float& enter) const {
    const float vdot = Vector3::Dot(ray.direction, normal);
    // Solves n·(origin + t * direction) + distance = 0 for t. From (0, 5, 0) straight down onto y
    // = 0, vdot is -1, ndot is -5 and enter is 5.
    const float ndot = -Vector3::Dot(ray.origin, normal) - distance;
    if (std::fabs(vdot) < 1e-7f) {
        enter = 0.0f;
        return false;
    }
    enter = ndot / vdot;
    // A ray starting exactly on the plane has enter 0 and counts as a miss.
    return enter > 0.0f;
}

std::ostream& operator<<(std::ostream& os, Vector2 v) { return os << "(" << v.x << ", " << v.y << ")"; }
std::ostream& operator<<(std::ostream& os, Vector3 v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
std::ostream& operator<<(std::ostream& os, Quaternion q) {
    return os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
std::ostream& operator<<(std::ostream& os, Color c) {
    return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

}  // namespace engine
