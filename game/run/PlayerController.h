#pragma once
// The player's car: drives on at constant speed; a hold on the right or left half of the screen
// turns it. Scores distance and loops, drops a grenade after detonateCount loops in one turn,
// loses health to hits and blows up at 0.
#include <memory>

#include "engine/audio/AudioSource.h"
#include "game/run/CarController.h"
#include "game/run/GameState.h"
#include "game/run/PlayerEvents.h"

namespace game {

class PlayerController : public engine::ComponentT<PlayerController, CarController> {
  public:
    static constexpr float MIN_LEFT_TILT = 0;
    static constexpr float MAX_RIGHT_TILT = 360;
    static constexpr float epsilon = 0.6f;  // half-size of the loop window

    static engine::Event<>& PlayerDied() { return PlayerEvents::PlayerDied(); }
    static engine::Event<int>& PlayerTakeDamage() { return PlayerEvents::PlayerTakeDamage(); }

    float tilt = 3.0f;
    float maxLeftTilt = 7.0f;
    float minRightTilt = 352.0f;
    std::shared_ptr<engine::Template> grenadeToSpawn;
    int detonateCount = 0;
    int _playerHealth = 2;
    float blowUpForce = 100.0f;
    float blowRotateSpeed = 200.0f;

    int playerHealth() const { return _playerHealth; }
    int currentHealth = 0;
    int currentDetonate = 0;
    bool turning = false;
    bool blowUp = false;
    float movingDistance = 0;
    engine::Vector3 firstTurnPosition, preAngularVelocity, prePlayerPos;

    void TakeDamage(int amount);
    void Die();
    void BlowUpAndRandomRotate();

    void OnCarStart() override;
    void OnCarFixedStep() override;
    void TurnModel() override;
    engine::Task DestroyBehaviour() override;
    void AddSeperateVFX() override;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void OnGameStateChanged(GameState now, GameState before);
    void OnRevival();
    void CheckAddScore();
    void CheckDetonatingGrenade();
    engine::Task RandomSpin(engine::Vector3 axis);

    engine::Ref<engine::AudioSource> auSource_;
    engine::TaskHandle spin_;
    bool wrecked_ = false;
    engine::EventHandle stateHandler_ = 0, revivalHandler_ = 0;
};

}  // namespace game
