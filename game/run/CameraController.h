#pragma once
// Keeps the game camera at a fixed offset from the player's car, follows it smoothly while a run
// is played, and shakes it: statically (from where it stands) or while moving (added to the
// follow). The two kinds of shake share one budget.
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"

namespace game {

class CameraController : public engine::ComponentT<CameraController> {
  public:
    float smoothing = 5.0f;
    engine::Vector3 offset;
    engine::Ref<engine::GameObject> playerTransform;  // the followed car body
    float shakeDuration = 0.1f;
    float shakeAmount = 0.2f;
    float decreaseFactor = 0.3f;
    engine::Vector3 originalPos;
    float currentShakeDuration = 0;
    bool isShaking = false;

    void FollowTarget();
    engine::Task Shake();
    engine::Task ShakingWhileMoving();
    void ShakeStaticCamera() { StartTask(Shake()); }
    void ShakeMovingCamera() { StartTask(ShakingWhileMoving()); }
    void ChangeCharacter(int) { StartTask(WaitingPlayerController()); }
    engine::Task WaitingPlayerController();

  protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    engine::EventHandle changeHandler_ = 0;
};

}  // namespace game
