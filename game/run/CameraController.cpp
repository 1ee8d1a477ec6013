/*
 * Moves the camera after the player's car and lays the shake on top without letting it drift into
 * the follow path. follow_ holds the unshaken position and placed_ what the transform read back
 * after the last placing. CatchUp runs ahead of each Place to adopt a move made by other code. The
 * car is looked up again after each character change, because the old body is destroyed.
 */
#include "game/run/CameraController.h"

#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "game/run/GameManager.h"
#include "game/shell/CharacterEvents.h"

namespace game {

namespace {
bool Same(engine::Vector3 a, engine::Vector3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
}  // namespace

void CameraController::Start() {
    follow_ = placed_ = transform().position();
    StartTask(WaitingPlayerController());
}

void CameraController::OnEnable() {
    changeHandler_ = CharacterEvents::ChangeCharacter().Add([this](int i) { ChangeCharacter(i); });
}

void CameraController::OnDisable() {
    CharacterEvents::ChangeCharacter().Remove(changeHandler_);
}

void CameraController::ShakeStaticCamera() {
    if (!engine::SimulationOnly()) StartTask(Shake());
}

void CameraController::ShakeMovingCamera() {
    if (!engine::SimulationOnly()) StartTask(ShakingWhileMoving());
}

// If the transform no longer equals placed_, something else moved the camera, and that spot
// becomes the new base. Without this check the next Place would pull the camera back.
void CameraController::CatchUp() {
    const engine::Vector3 p = transform().position();
    if (!Same(p, placed_)) follow_ = placed_ = p;
}

void CameraController::Place(engine::Vector3 follow, engine::Vector3 shake) {
    follow_ = follow;
    transform().SetPosition(Same(shake, engine::Vector3::zero()) ? follow : follow + shake);
    placed_ = transform().position();  // as read back (under a parent it may round)
}

engine::Task CameraController::WaitingPlayerController() {
    co_await engine::Wait(0.05f);
    GameManager* gm = GameManager::Instance();
    playerTransform = gm ? gm->PlayerObject() : nullptr;
    engine::GameObject* car = playerTransform.get();
    if (!car) co_return;
    CatchUp();
    // A nonzero offset snaps the camera to its place behind the car at once. A zero offset means
    // none was set, so the next line derives it from where the camera stands now.
    if (offset != engine::Vector3::zero()) Place(car->transform().position() + offset, engine::Vector3::zero());
    offset = follow_ - car->transform().position();
}

void CameraController::Update() {
    GameManager* gm = GameManager::Instance();
    if (gm && gm->State() == GameState::Playing) FollowTarget();
}

void CameraController::FollowTarget() {
    engine::GameObject* car = playerTransform.get();
    if (!car) return;
    CatchUp();
    // With smoothing 5 and a frame of 1/30 s, the camera closes 5/30, about a sixth, of the
    // remaining gap.
    const engine::Vector3 p = engine::Vector3::Lerp(follow_, car->transform().position() + offset,
                                                    smoothing * engine::Time::deltaTime());
    Place(p, isShaking ? engine::VisualRandom::insideUnitSphere() * shakeAmount : engine::Vector3::zero());
}

engine::Task CameraController::Shake() {
    co_await engine::NextFrame();
    CatchUp();
    originalPos = follow_;
    currentShakeDuration = shakeDuration;
    while (currentShakeDuration > 0) {
        CatchUp();
        Place(follow_, engine::VisualRandom::insideUnitSphere() * shakeAmount);
        // A budget of 0.1 drained at 0.3 per second lasts about a third of a second.
        currentShakeDuration -= engine::Time::deltaTime() * decreaseFactor;
        co_await engine::NextFrame();
    }
    // Drops the last random displacement, so the camera comes to rest on its unshaken position.
    CatchUp();
    Place(follow_, engine::Vector3::zero());
}

engine::Task CameraController::ShakingWhileMoving() {
    currentShakeDuration = shakeDuration;
    while (currentShakeDuration > 0) {
        // This task only runs the budget down; FollowTarget adds the displacement while the flag
        // is set.
        isShaking = true;
        currentShakeDuration -= engine::Time::deltaTime() * decreaseFactor;
        co_await engine::NextFrame();
    }
    isShaking = false;
}

}  // namespace game
