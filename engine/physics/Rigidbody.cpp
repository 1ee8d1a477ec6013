/*
 * Turns property changes, forces and teleports on a component into calls on a Bullet rigid body.
 * OnEnable joins the current physics world and OnDisable leaves it. While state_ is null there is
 * no live body, and getters and setters work on the component's fields or its transform instead.
 * Vectors and quaternions are checked for NaN and infinity before they reach a field or Bullet,
 * and velocities then lose their frozen axes. Changes to mass, gravity, constraints or the
 * kinematic flag are stored first and then announced through BodyFlagsChanged.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

namespace {
btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Non-finite values would poison the whole world: refuse them where they come in.
bool Accept(Vector3 v, const char* what) {
    if (Finite(v)) return true;
    ++NonFiniteRefusals();
    Log::Error("Rigidbody {}: refused a non-finite value", what);
    return false;
}

// Zeroes the frozen axes. firstFlag is the X bit, and shifting it by one and two gives Y and Z, so
// one function serves positions (2, 4, 8) and rotations (16, 32, 64). With constraints 36 and
// firstFlag 2, only bit 4 matches and only y becomes 0.
Vector3 Filter(Vector3 v, int constraints, int firstFlag) {
    if (constraints & firstFlag) v.x = 0;
    if (constraints & (firstFlag << 1)) v.y = 0;
    if (constraints & (firstFlag << 2)) v.z = 0;
    return v;
}
}  // namespace

// Reads the speeds through the getters, so a live body's current velocity is copied rather than an
// older field. sleeping_, system_ and state_ keep their defaults; copying state_ would leave two
// components driving one body.
Rigidbody::Rigidbody(const Rigidbody& o)
    : ComponentT<Rigidbody>(o),
      velocity_(o.velocity()),
      angularVelocity_(o.angularVelocity()),
      isKinematic_(o.isKinematic_),
      useGravity_(o.useGravity_),
      mass_(o.mass_),
      drag_(o.drag_),
      angularDrag_(o.angularDrag_),
      maxAngularVelocity_(o.maxAngularVelocity_),
      constraints_(o.constraints_) {}

// Covers destruction without a prior OnDisable, which resets system_ and so makes the lock fail
// here. The lock also fails when the world has gone first.
Rigidbody::~Rigidbody() {
    if (auto sys = system_.lock()) sys->impl().Unregister(*this);
}

void Rigidbody::OnEnable() {
    PhysicsSystem& sys = PhysicsSystem::Get();
    // A weak reference, so that the component does not keep the world alive past its runtime.
    system_ = sys.weak_from_this();
    sys.impl().Register(*this);
}

void Rigidbody::OnDisable() {
    if (auto sys = system_.lock()) sys->impl().Unregister(*this);
    system_.reset();
}

Vector3 Rigidbody::velocity() const {
    return state_ ? FromBt(state_->body->getLinearVelocity()) : velocity_;
}

// The field is written even for a kinematic body, but only a live dynamic body is given the speed
// and woken.
void Rigidbody::SetVelocity(Vector3 v) {
    if (!Accept(v, "velocity")) return;
    v = Filter(v, constraints_, RigidbodyConstraints::FreezePositionX);
    velocity_ = v;
    if (!state_ || isKinematic_) return;
    state_->body->setLinearVelocity(ToBt(v));
    WakeUp();
}

Vector3 Rigidbody::angularVelocity() const {
    return state_ ? FromBt(state_->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    if (!Accept(w, "angularVelocity")) return;
    w = Filter(w, constraints_, RigidbodyConstraints::FreezeRotationX);
    // Limits the length and keeps the direction: with a maximum of 5, (6, 0, 8) of length 10
    // becomes (3, 0, 4). Frozen axes are cleared first so that they do not use up the limit.
    if (w.magnitude() > maxAngularVelocity_) w = w.normalized() * maxAngularVelocity_;
    angularVelocity_ = w;
    if (!state_ || isKinematic_) return;
    state_->body->setAngularVelocity(ToBt(w));
    WakeUp();
}

void Rigidbody::SetIsKinematic(bool on) {
    if (on == isKinematic_) return;
    // Must run before the body is zeroed below, or its last speeds would be lost.
    if (state_ && on) {
        velocity_ = FromBt(state_->body->getLinearVelocity());
        angularVelocity_ = FromBt(state_->body->getAngularVelocity());
    }
    isKinematic_ = on;
    if (!state_) return;
    btRigidBody& body = *state_->body;
    if (on) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        // Coming back to life, the body starts still where it stands.
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        // Bullet keeps an interpolation pose beside the real one; matching them leaves no old pose
        // to blend from.
        body.setInterpolationWorldTransform(body.getWorldTransform());
    }
    if (auto sys = system_.lock()) sys->impl().BodyFlagsChanged(*this);
}

void Rigidbody::SetUseGravity(bool on) {
    if (on == useGravity_) return;
    useGravity_ = on;
    if (auto sys = system_.lock()) sys->impl().BodyFlagsChanged(*this);
}

void Rigidbody::SetMass(float m) {
    if (!std::isfinite(m)) {
        ++NonFiniteRefusals();
        Log::Error("Rigidbody mass: refused a non-finite value");
        return;
    }
    // Bullet treats a mass of 0 as a static body, hence the floor. The finite check has to come
    // first, because std::max(NaN, 1e-7f) returns NaN.
    mass_ = std::max(m, 1e-7f);
    if (auto sys = system_.lock()) sys->impl().BodyFlagsChanged(*this);
}

void Rigidbody::SetDrag(float d) {
    // Negative drag becomes 0, since it would speed the body up. Non-finite input is dropped
    // without a log and the old value stays.
    if (std::isfinite(d)) drag_ = std::max(d, 0.0f);
}

void Rigidbody::SetAngularDrag(float d) {
    if (std::isfinite(d)) angularDrag_ = std::max(d, 0.0f);
}

void Rigidbody::SetMaxAngularVelocity(float w) {
    // Infinity means no limit, so only NaN is refused. A body that already spins faster is not
    // slowed by this call.
    if (std::isnan(w)) return;
    maxAngularVelocity_ = std::max(w, 0.0f);
}

void Rigidbody::SetConstraints(int flags) {
    // Drops bits that are no axis flag: 133 & 126 leaves 4, which is FreezePositionY.
    constraints_ = flags & RigidbodyConstraints::FreezeAll;
    if (auto sys = system_.lock()) sys->impl().BodyFlagsChanged(*this);
}

Vector3 Rigidbody::position() const {
    return state_ ? FromBt(state_->body->getWorldTransform().getOrigin()) : transform().position();
}

Quaternion Rigidbody::rotation() const {
    if (!state_) return transform().rotation();
    const btQuaternion q = state_->body->getWorldTransform().getRotation();
    return {q.x(), q.y(), q.z(), q.w()};
}

void Rigidbody::SetPosition(Vector3 p) {
    if (!Accept(p, "position")) return;
    transform().SetPosition(p);
    if (!state_) return;
    btTransform tr = state_->body->getWorldTransform();
    tr.setOrigin(ToBt(p));
    state_->body->setWorldTransform(tr);
    state_->body->setInterpolationWorldTransform(tr);
    // Read back from the transform rather than taken from p, so that the record equals what
    // transform() reports, rounding included.
    state_->lastPos = transform().position();
    state_->lastRot = transform().rotation();
}

void Rigidbody::SetRotation(Quaternion q) {
    if (!Finite(q)) {
        ++NonFiniteRefusals();
        Log::Error("Rigidbody rotation: refused a non-finite value");
        return;
    }
    q = q.normalized();
    transform().SetRotation(q);
    if (!state_) return;
    btTransform tr = state_->body->getWorldTransform();
    tr.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
    state_->body->setWorldTransform(tr);
    state_->body->setInterpolationWorldTransform(tr);
    state_->lastPos = transform().position();
    state_->lastRot = transform().rotation();
}

void Rigidbody::MovePosition(Vector3 p) {
    if (!Accept(p, "MovePosition")) return;
    if (!state_) {
        transform().SetPosition(p);
        return;
    }
    // Only recorded here; a second call before the step replaces the first target.
    state_->movePosition = p;
    state_->hasMovePosition = true;
}

void Rigidbody::MoveRotation(Quaternion q) {
    if (!Finite(q)) {
        ++NonFiniteRefusals();
        Log::Error("Rigidbody MoveRotation: refused a non-finite value");
        return;
    }
    if (!state_) {
        transform().SetRotation(q);
        return;
    }
    state_->moveRotation = q.normalized();
    state_->hasMoveRotation = true;
}

// Unlike a velocity, a force is not remembered: without a live dynamic body the call does nothing.
// The mass-independent modes multiply by mass because Bullet divides by it. At mass 4, a
// VelocityChange of (0, 0, 3) becomes an impulse of 12 along z, which changes the speed by 3.
void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
    if (!Accept(f, "AddForce") || !state_ || isKinematic_) return;
    btRigidBody& body = *state_->body;
    switch (mode) {
        case ForceMode::Force:
            body.applyCentralForce(ToBt(f));
            break;
        case ForceMode::Acceleration:
            body.applyCentralForce(ToBt(f * mass_));
            break;
        case ForceMode::Impulse:
            body.applyCentralImpulse(ToBt(f));
            break;
        case ForceMode::VelocityChange:
            body.applyCentralImpulse(ToBt(f * mass_));
            break;
    }
    WakeUp();
}

void Rigidbody::AddRelativeForce(Vector3 f, ForceMode mode) {
    // Turns the force from the body's axes to world axes; AddForce does the checks.
    AddForce(rotation() * f, mode);
}

void Rigidbody::AddTorque(Vector3 t, ForceMode mode) {
    if (!Accept(t, "AddTorque") || !state_ || isKinematic_) return;
    btRigidBody& body = *state_->body;
    switch (mode) {
        case ForceMode::Force:
            body.applyTorque(ToBt(t));
            break;
        case ForceMode::Impulse:
            body.applyTorqueImpulse(ToBt(t));
            break;
        case ForceMode::Acceleration:
        case ForceMode::VelocityChange: {
            // Mass-independent: scale by the inertia so that the angular velocity changes by t (per second).
            const btMatrix3x3& invI = body.getInvInertiaTensorWorld();
            // Bullet multiplies torque by the inverse inertia, so its inverse cancels that: with
            // 0.5 on the diagonal, t = 1 needs a torque of 2. A determinant of 0 has no inverse,
            // and then no torque is applied.
            const btVector3 torque = invI.determinant() != 0 ? invI.inverse() * ToBt(t) : btVector3(0, 0, 0);
            if (mode == ForceMode::Acceleration)
                body.applyTorque(torque);
            else
                body.applyTorqueImpulse(torque);
            break;
        }
    }
    WakeUp();
}

void Rigidbody::AddForceAtPosition(Vector3 f, Vector3 p, ForceMode mode) {
    if (!Accept(f, "AddForceAtPosition") || !Accept(p, "AddForceAtPosition") || !state_ || isKinematic_)
        return;
    btRigidBody& body = *state_->body;
    // p is a world point, while Bullet wants the offset from the centre of mass. With the centre
    // at (0, 1, 0) and p at (0, 3, 0) the offset is (0, 2, 0), and a force (1, 0, 0) adds a torque
    // of (0, 0, -2).
    const btVector3 rel = ToBt(p) - body.getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force:
            body.applyForce(ToBt(f), rel);
            break;
        case ForceMode::Acceleration:
            body.applyForce(ToBt(f * mass_), rel);
            break;
        case ForceMode::Impulse:
            body.applyImpulse(ToBt(f), rel);
            break;
        case ForceMode::VelocityChange:
            body.applyImpulse(ToBt(f * mass_), rel);
            break;
    }
    WakeUp();
}

void Rigidbody::Sleep() {
    sleeping_ = true;
    // Forced, because Bullet's plain setActivationState does not leave DISABLE_DEACTIVATION, the
    // state WakeUp sets.
    if (state_) state_->body->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    sleeping_ = false;
    // In this state Bullet does not put the body to sleep by itself when it comes to rest.
    if (state_ && state_->body->getActivationState() != DISABLE_DEACTIVATION)
        state_->body->forceActivationState(DISABLE_DEACTIVATION);
}

bool Rigidbody::IsSleeping() const {
    return state_ ? state_->body->getActivationState() == ISLAND_SLEEPING : sleeping_;
}

}  // namespace engine
