#pragma once
// What the player's car and the pursuers share: a physics body driven by setting its velocity and
// angular velocity every physics step, a child model named "Car" that only tilts and spins for
// show, tyre trails, and a destruction sequence.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace game {

class CarController : public engine::Component {
  public:
    static constexpr const char* CAR_MODEL_NAME = "Car";
    static constexpr const char* CAR_WHEEL_NAME = "wheel";

    float moveSpeed = 25.0f;
    float turnSpeed = 10.0f;  // rad/s
    engine::Ref<engine::GameObject> leftTrail, rightTrail;
    float behaviourDuration = 0;
    int turnDirection = 1;
    engine::Ref<engine::Rigidbody> carRb;
    engine::Ref<engine::Collider> carCollider;
    engine::Vector3 originalEulerAngles;
    engine::Ref<engine::GameObject> carModel;
    std::vector<engine::Ref<engine::GameObject>> wheels;

    virtual void OnCarStart();
    virtual void MoveTowards();
    virtual void OnCarFixedStep() {}
    virtual void TurnModel() = 0;
    virtual void DestroyCar(bool showFullVFX);
    virtual engine::Task DestroyBehaviour() = 0;
    virtual void AddSeperateVFX() = 0;

    void SetTrailEffect(bool on);
    void FindWheels(std::vector<engine::Ref<engine::GameObject>>& list);
    void AddWheelController(const std::vector<engine::Ref<engine::GameObject>>& list);
    // The child named "Car", or null.
    engine::GameObject* FindModel() const;

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Start() override { OnCarStart(); }
    void FixedUpdate() override { OnCarFixedStep(); }
};

// Rolls one wheel about its own x axis every frame of a run.
class WheelController : public engine::ComponentT<WheelController> {
  public:
    float rollingSpeed = 20.0f;  // degrees per frame

  protected:
    void Update() override;
};

}  // namespace game
