#pragma once
// Colliders give an object a shape for trigger contacts, physical contacts and queries.
//
// A collider belongs to the nearest live Rigidbody on its own object or an ancestor
// (attachedRigidbody); without one it is static. Its shape is placed at the transform's world
// pose, offset by `center` (in local units) and sized by the transform's lossy scale.
// Switching the component off (SetEnabled(false)), deactivating or destroying its object takes
// it out of the world; trigger partners then get OnTriggerExit at the next physics step.
//
// Trigger contacts: a pair reports when at least one of the two colliders is a trigger, at least
// one of them has a Rigidbody (kinematic counts), they are not on the same Rigidbody, and the
// layer-collision matrix lets their layers meet. OnTriggerEnter/Stay/Exit go, after each fixed
// step, to the active and enabled components of both objects (and of the Rigidbody's object when
// that is another one), pairs ordered by the colliders' instance ids.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Bounds.h"

namespace engine {

class Rigidbody;
class PhysicsSystem;
namespace detail {
struct ColliderProxy;
}

class Collider : public Component {
  public:
    Collider() = default;
    Collider(const Collider& o);  // copies the values; the copy is not in any world
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool on);
    // Offset of the shape's centre from the object's origin, in local units.
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c);

    // The live Rigidbody this collider moves with, or null when it is static.
    Rigidbody* attachedRigidbody() const;
    // World-space axis-aligned bounds of the shape (from the current transform, also when the
    // collider is switched off).
    Bounds bounds() const;

    enum class Kind { Box, Sphere, Capsule };
    virtual Kind kind() const = 0;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    // Call after a shape value changed.
    void ShapeChanged();

  private:
    friend class PhysicsSystem;
    bool isTrigger_ = false;
    Vector3 center_;
    std::weak_ptr<PhysicsSystem> system_;
    detail::ColliderProxy* proxy_ = nullptr;
};

// A box of `size` (local units, scaled by the transform).
class BoxCollider : public ComponentT<BoxCollider, Collider> {
  public:
    Vector3 size() const { return size_; }
    void SetSize(Vector3 s);
    Kind kind() const override { return Kind::Box; }

  private:
    Vector3 size_ = Vector3::one();
};

// A sphere of `radius`, scaled by the largest absolute axis of the transform's scale.
class SphereCollider : public ComponentT<SphereCollider, Collider> {
  public:
    float radius() const { return radius_; }
    void SetRadius(float r);
    Kind kind() const override { return Kind::Sphere; }

  private:
    float radius_ = 0.5f;
};

// A capsule along local axis `direction` (0 = x, 1 = y, 2 = z); `height` is end to end, caps
// included (never less than 2 × radius in effect). The radius scales by the larger of the other
// two axes' scales, the height by the direction axis's scale.
class CapsuleCollider : public ComponentT<CapsuleCollider, Collider> {
  public:
    float radius() const { return radius_; }
    void SetRadius(float r);
    float height() const { return height_; }
    void SetHeight(float h);
    int direction() const { return direction_; }
    void SetDirection(int axis);
    Kind kind() const override { return Kind::Capsule; }

  private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace engine
