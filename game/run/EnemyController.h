#pragma once
// A pursuer: homes in on the player's car, faster and turning harder the longer it lives, and is
// wrecked by its first contact with the car or another pursuer. A glancing strike on the car
// scores; a straight or steep one costs the car health; two pursuers crashing leave one coin.
#include <string>

#include "game/run/CarController.h"

namespace game {

struct CarSide {
    engine::Vector3 left, right;
};

class EnemyController : public engine::ComponentT<EnemyController, CarController> {
  public:
    std::string targetTag = "Player";
    float speedIncreaseFactor = 0.05f;
    float rotateIncreaseFactor = 0.01f;
    float offsetToCarSide = 10.0f;
    float offsetToFollowTarget = 30.0f;
    int damageAmount = 1;
    engine::Vector2 deathAngle{3, 40};
    float maxMoveSpeed = 70.0f;
    float maxTurnSpeed = 70.0f;
    float deltaAngleEpsilon = 0.2f;
    float flyAwayForce = 200.0f;

    CarSide carSide;
    engine::Vector3 carSideTarget;
    float sqrOffsetToFollowTarget = 0;
    engine::Vector3 preVelocity{0, 0, 1};
    engine::Ref<engine::GameObject> target;
    bool flying = false;

    void InitializeValue();
    engine::Vector3 DeterminedCarSideTarget(const engine::Transform& t);
    void MoveTowards() override;
    void TurnModel() override;
    void TurnModelToTarget(engine::Vector3 p);
    void FlyAway();
    engine::Task Spining(engine::Vector3 axis);

    void OnCarStart() override;
    void OnCarFixedStep() override;
    engine::Task DestroyBehaviour() override;
    void AddSeperateVFX() override {}
    void DestroyCar(bool showFullVFX) override;

    void OnTriggerEnter(engine::Collider& other) override;

  protected:
    void OnDestroy() override;

  private:
    bool ready_ = false;
    bool wrecked_ = false;
};

// Writes a line to the log when a pursuer leaves the trigger volume of its object.
class NearmissManager : public engine::ComponentT<NearmissManager> {
  public:
    void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace game
