#pragma once
// Keeps the game camera at a fixed offset from the player's car, follows it smoothly while a run
// is played, and shakes it: statically (from where it stands) or while moving (added to the
// follow). The two kinds of shake share one budget. The shake is only seen: where the camera
// stands without it (followPosition) is what the run reads (the spawn zone is seen from there),
// the shake draws from VisualRandom, and a simulation-only runtime does not shake at all.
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
    void ShakeStaticCamera();
    void ShakeMovingCamera();
    // Where the camera stands without its shake.
    engine::Vector3 followPosition() const { return follow_; }
    void ChangeCharacter(int) { StartTask(WaitingPlayerController()); }
    engine::Task WaitingPlayerController();

  protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    // Places the camera at `follow` plus `shake`; a move by other code since the last placing
    // becomes the new follow position.
    void Place(engine::Vector3 follow, engine::Vector3 shake);
    void CatchUp();

    engine::EventHandle changeHandler_ = 0;
    engine::Vector3 follow_, placed_;
};

}  // namespace game
