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
class CoinController : public engine::ComponentT<CoinController> {
  public:
    bool stop = false;
    void GoUp();
    void OnTriggerEnter(engine::Collider& other) override;

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    engine::Task Bob();
    engine::Task Rise();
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
