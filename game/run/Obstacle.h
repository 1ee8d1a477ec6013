#pragma once
// An obstacle dropped from the sky: falls at constant speed (harmless while falling), hurts the
// car on contact once landed and flies away; removed when it leaves the boundary volume.
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace game {

class Obstacle : public engine::ComponentT<Obstacle> {
  public:
    static constexpr float epsilon = 0.01f;
    int damageAmount = 1;
    float flyAwayForce = 100.0f;
    float spinningSpeed = 8.0f;
    float fallingSpeed = 30.0f;
    float groundPositionY = 0;

    engine::Ref<engine::Collider> obsCollider;
    engine::Ref<engine::Rigidbody> obsRb;
    engine::Vector3 targetPos;
    bool isFlying = false;
    float remainingDistance = 0;
    float yModelHaflSize = 0;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

  protected:
    void Awake() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDestroy() override;

  private:
    engine::Vector3 spin_;
};

// The coin two crashing pursuers leave: bobs and spins, is collected by the car, and adds one
// coin to the balance whenever it goes, for whatever reason.
//
// What bobs and spins is the coin's look: its child named kModelName when it has one (the trigger
// on the coin itself then stays where it is, which spares the physics a moving collider: the
// trigger is a sphere and the bob stays well inside the car's height), else the coin itself.
class CoinController : public engine::ComponentT<CoinController> {
  public:
    static constexpr const char* kModelName = "Model";
    bool stop = false;
    void GoUp();
    void OnTriggerEnter(engine::Collider& other) override;
    // The transform that bobs and spins.
    engine::Transform& Look();

  protected:
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    // One frame of the bob: legs of 0.5 s up and down by 0.5 units, by frame time; the first in
    // Start, then one per later frame, until `stop` is set or the coin is switched off.
    void BobStep();
    engine::Task Rise();

    // The look found last time; valid while it is still the coin's first child (a child that is
    // destroyed or moved away leaves the coin's list of children at once).
    engine::Transform* look_ = nullptr;
    bool bobbing_ = false;
    bool bobLegStarted_ = false;
    int bobLeg_ = 0;
    int bobFrame_ = -1;
    float bobT_ = 0, bobFrom_ = 0, bobTo_ = 0;
};

// The grenade the car drops after its loops: grows, counts down, and hurts only the player's car.
class GrenadeController : public engine::ComponentT<GrenadeController> {
  public:
    float explodeDelay = 1.0f;
    float blastRadius = 100.0f;
    float scaleSpeed = 100.0f;
    engine::Vector3 targetScale{10, 10, 10};
    int damageAmount = 2;

    float countdown = 0;
    bool hasExploded = false;
    bool attempExplode = false;
    std::vector<engine::Collider*> overlapColliders;

  protected:
    void Start() override;
    void Update() override;

  private:
    engine::Task Grow();
};

}  // namespace game
