#pragma once
// A rigid body: moves its object under velocity, forces and gravity in fixed physics steps.
//
// After each fixed step the object's transform is set to the body's pose; when code moves the
// transform between steps the body is teleported there at the start of the next step.
// Kinematic bodies are not moved by the simulation (nor by velocity or forces); they follow
// their transform or MovePosition/MoveRotation and push dynamic bodies aside. Values set while
// the component is off are kept and apply when it comes on. Angular velocity is in radians per
// second about the world axes.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class PhysicsSystem;
namespace detail {
struct BodyState;
}

enum class ForceMode {
    Force,           // mass × distance / time², applied over the step
    Acceleration,    // distance / time², over the step, mass ignored
    Impulse,         // mass × distance / time, at once
    VelocityChange,  // distance / time, at once, mass ignored
};

// Axes the simulation may not move or turn the body along (world axes). Flags combine with |.
struct RigidbodyConstraints {
    static constexpr int None = 0;
    static constexpr int FreezePositionX = 2;
    static constexpr int FreezePositionY = 4;
    static constexpr int FreezePositionZ = 8;
    static constexpr int FreezeRotationX = 16;
    static constexpr int FreezeRotationY = 32;
    static constexpr int FreezeRotationZ = 64;
    static constexpr int FreezePosition = 14;
    static constexpr int FreezeRotation = 112;
    static constexpr int FreezeAll = 126;
};

class Rigidbody : public ComponentT<Rigidbody> {
  public:
    Rigidbody() = default;
    Rigidbody(const Rigidbody& o);  // copies the values; the copy is not in any world
    ~Rigidbody() override;

    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(Vector3 w);

    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool on);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool on);
    float mass() const { return mass_; }
    void SetMass(float m);  // clamped to at least 1e-7
    // Linear and angular damping per second: the velocity is scaled by 1 / (1 + drag × dt) each step.
    float drag() const { return drag_; }
    void SetDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);
    // Upper bound of the angular speed in rad/s; unbounded (infinity) unless set.
    float maxAngularVelocity() const { return maxAngularVelocity_; }
    void SetMaxAngularVelocity(float w);
    int constraints() const { return constraints_; }
    void SetConstraints(int flags);

    // The body's pose (the transform's world pose until the body is in a world). Setting it
    // teleports the body and its transform.
    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    // Moves the body to the pose during the next step; a kinematic body sweeps there and pushes
    // dynamic bodies, a dynamic body is teleported.
    void MovePosition(Vector3 p);
    void MoveRotation(Quaternion q);

    // No effect on kinematic bodies.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);

    // A sleeping body is not simulated until woken; setting a velocity or adding a force wakes it.
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

  private:
    friend class PhysicsSystem;
    void OnEnable() override;
    void OnDisable() override;

    Vector3 velocity_;  // kept while not in a world
    Vector3 angularVelocity_;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    float maxAngularVelocity_ = Mathf::Infinity;
    int constraints_ = RigidbodyConstraints::None;
    bool sleeping_ = false;
    std::weak_ptr<PhysicsSystem> system_;
    detail::BodyState* state_ = nullptr;
};

}  // namespace engine
