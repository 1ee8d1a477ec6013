#include "game/run/CameraController.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "game/run/GameManager.h"
#include "game/shell/CharacterEvents.h"

namespace game {

void CameraController::Start() {
    StartTask(WaitingPlayerController());
}

void CameraController::OnEnable() {
    changeHandler_ = CharacterEvents::ChangeCharacter().Add([this](int i) { ChangeCharacter(i); });
}

void CameraController::OnDisable() {
    CharacterEvents::ChangeCharacter().Remove(changeHandler_);
}

engine::Task CameraController::WaitingPlayerController() {
    co_await engine::Wait(0.05f);
    GameManager* gm = GameManager::Instance();
    playerTransform = gm ? gm->PlayerObject() : nullptr;
    engine::GameObject* car = playerTransform.get();
    if (!car) co_return;
    if (offset != engine::Vector3::zero()) transform().SetPosition(car->transform().position() + offset);
    offset = transform().position() - car->transform().position();
}

void CameraController::Update() {
    GameManager* gm = GameManager::Instance();
    if (gm && gm->State() == GameState::Playing) FollowTarget();
}

void CameraController::FollowTarget() {
    engine::GameObject* car = playerTransform.get();
    if (!car) return;
    engine::Vector3 p = engine::Vector3::Lerp(transform().position(), car->transform().position() + offset,
                                              smoothing * engine::Time::deltaTime());
    if (isShaking) p += engine::Random::insideUnitSphere() * shakeAmount;
    transform().SetPosition(p);
}

engine::Task CameraController::Shake() {
    co_await engine::NextFrame();
    originalPos = transform().position();
    currentShakeDuration = shakeDuration;
    while (currentShakeDuration > 0) {
        transform().SetPosition(originalPos + engine::Random::insideUnitSphere() * shakeAmount);
        currentShakeDuration -= engine::Time::deltaTime() * decreaseFactor;
        co_await engine::NextFrame();
    }
    transform().SetPosition(originalPos);
}

engine::Task CameraController::ShakingWhileMoving() {
    currentShakeDuration = shakeDuration;
    while (currentShakeDuration > 0) {
        isShaking = true;
        currentShakeDuration -= engine::Time::deltaTime() * decreaseFactor;
        co_await engine::NextFrame();
    }
    isShaking = false;
}

}  // namespace game
