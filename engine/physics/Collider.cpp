/*
 * Connects collider components to the physics world and works out their world-space boxes.
 * Enabling stores a weak reference to the current world and registers there; disabling unregisters
 * and clears the reference. Setters store the new value first and then notify the world through
 * that reference, so on a collider that is switched off they only change the stored value. The
 * bounds are computed afresh from the transform on each call and need no world at all.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// system_ and proxy_ are left at their defaults on purpose: a copy sharing them would send its
// changes and its unregistration to a world it never joined.
Collider::Collider(const Collider& o) : Component(o), isTrigger_(o.isTrigger_), center_(o.center_) {}

Collider::~Collider() {
    // Normally OnDisable has taken it out already; this is the path of a component freed while live.
    if (auto sys = system_.lock()) sys->impl().Unregister(*this, false);
}

void Collider::SetIsTrigger(bool on) {
    if (isTrigger_ == on) return;
    isTrigger_ = on;
    if (auto sys = system_.lock()) sys->impl().ColliderTriggerChanged(*this);
}

void Collider::SetCenter(Vector3 c) {
    center_ = c;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    if (auto sys = system_.lock()) sys->impl().ColliderShapeChanged(*this);
}

void Collider::OnEnable() {
    PhysicsSystem& sys = PhysicsSystem::Get();
    // Set before Register, and held weakly so that a collider does not keep the world alive.
    system_ = sys.weak_from_this();
    sys.impl().Register(*this);
}

void Collider::OnDisable() {
    if (auto sys = system_.lock()) sys->impl().Unregister(*this, true);
    system_.reset();
}

// Walks from the collider's own object up to the root, so the nearest body wins. A body that is
// switched off is passed over and the search goes on: a child with a disabled body under a parent
// with a live one belongs to the parent's.
Rigidbody* Collider::attachedRigidbody() const {
    if (!isActiveAndEnabled()) return nullptr;
    for (const Transform* t = &transform(); t; t = t->parent())
        for (const auto& c : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

Bounds Collider::bounds() const {
    const Transform& t = transform();
    const Vector3 s = t.lossyScale();
    // Mirroring does not change the extent, so a scale of -2 counts as 2.
    const Vector3 a{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    const Vector3 c = t.TransformPoint(center_);
    const Quaternion q = t.rotation();
    // Half extents of the shape in its own axes, then the world box around it.
    Vector3 half;
    switch (kind()) {
        case Kind::Box: {
            const Vector3 size = static_cast<const BoxCollider&>(*this).size();
            half = Vector3{std::fabs(size.x) * a.x, std::fabs(size.y) * a.y, std::fabs(size.z) * a.z} * 0.5f;
            break;
        }
        case Kind::Sphere: {
            // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5
            // with scale (1, -3, 2) gives r = 1.5 and a box 3 wide. Rotation plays no part.
            const float r =
                std::fabs(static_cast<const SphereCollider&>(*this).radius()) * std::max({a.x, a.y, a.z});
            return Bounds(c, Vector3{r, r, r} * 2.0f);
        }
        case Kind::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(*this);
            const int axis = std::clamp(cap.direction(), 0, 2);
            const float across = axis == 0   ? std::max(a.y, a.z)
                                 : axis == 1 ? std::max(a.x, a.z)
                                             : std::max(a.x, a.y);
            const float r = std::fabs(cap.radius()) * across;
            // The height never falls below the two caps: radius 0.5 and height 0.6 at scale 1 give
            // h = 1, which leaves a segment of length 0, a sphere.
            const float h = std::max(std::fabs(cap.height()) * a[axis], 2 * r);
            // A capsule's box: the segment's box grown by the radius.
            Vector3 dir;
            dir[axis] = 1;
            // Runs from the centre to one cap's centre. With h = 2 and r = 0.5 it is 0.5 long;
            // upright, the half extents become (0.5, 1, 0.5).
            const Vector3 seg = q * dir * (h * 0.5f - r);
            const Vector3 e{std::fabs(seg.x) + r, std::fabs(seg.y) + r, std::fabs(seg.z) + r};
            return Bounds(c, e * 2.0f);
        }
    }
    // Only boxes get here. Each world half extent sums what the three rotated axes contribute
    // along it: half (1, 1, 1) turned 45 degrees about z gives about (1.41, 1.41, 1).
    const Vector3 ax = q * Vector3::right(), ay = q * Vector3::up(), az = q * Vector3::forward();
    const Vector3 e{std::fabs(ax.x) * half.x + std::fabs(ay.x) * half.y + std::fabs(az.x) * half.z,
                    std::fabs(ax.y) * half.x + std::fabs(ay.y) * half.y + std::fabs(az.y) * half.z,
                    std::fabs(ax.z) * half.x + std::fabs(ay.z) * half.y + std::fabs(az.z) * half.z};
    return Bounds(c, e * 2.0f);
}

namespace {
float CheckedLength(float v, const char* what) {
    // NaN compares false with everything, so v < 0 alone would let it through.
    if (!std::isfinite(v) || v < 0) {
        Log::Error("collider {} must be a finite non-negative number, got {}; 0 is used", what, v);
        return 0;
    }
    return v;
}
}  // namespace

void BoxCollider::SetSize(Vector3 s) {
    // Each component is checked by itself: (2, -1, 3) becomes (2, 0, 3).
    size_ = {CheckedLength(s.x, "size.x"), CheckedLength(s.y, "size.y"), CheckedLength(s.z, "size.z")};
    ShapeChanged();
}

void SphereCollider::SetRadius(float r) {
    radius_ = CheckedLength(r, "radius");
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float r) {
    radius_ = CheckedLength(r, "radius");
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
    height_ = CheckedLength(h, "height");
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    // Unlike a bad length, a bad axis leaves the old value in place, and the world is not
    // notified.
    if (axis < 0 || axis > 2) {
        Log::Error("capsule direction must be 0, 1 or 2, got {}; kept {}", axis, direction_);
        return;
    }
    direction_ = axis;
    ShapeChanged();
}

}  // namespace engine
