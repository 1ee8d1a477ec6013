/*
 * Creates effects and coins at given places and passes damage and hits on to the camera as shakes.
 * Callers raise destroyCount_ before asking for a coin or an explosion, and the methods here read
 * it to let only the first of a pair through. The camera's controller is fetched once in Awake;
 * without one, shakes are skipped.
 */
#include "game/run/EffectManager.h"

#include "engine/core/Runtime.h"
#include "game/run/CameraController.h"
#include "game/run/PlayerEvents.h"

namespace game {

void EffectManager::Awake() {
    if (!instance_.Claim(*this, engine::InstanceLifetime::Scene)) return;
    if (auto* c = cam.get()) camController_ = c->GetComponent<CameraController>();
}

void EffectManager::OnDestroy() {
    instance_.Release(*this);
}

void EffectManager::OnEnable() {
    damageHandler_ = PlayerEvents::PlayerTakeDamage().Add([this](int amount) { OnPlayerDamage(amount); });
}

void EffectManager::OnDisable() {
    PlayerEvents::PlayerTakeDamage().Remove(damageHandler_);
}

CameraController* EffectManager::camController() const {
    return camController_.get();
}

void EffectManager::ShowVFX(const std::shared_ptr<engine::Template>& effect, engine::Vector3 pos,
                            engine::Quaternion rot) {
    // A simulation-only runtime skips templates that are purely for show, but still creates the
    // others, since those may affect the run.
    if (!effect || (effect->root().lookOnly() && engine::SimulationOnly())) return;
    engine::Instantiate(*effect, pos, rot);
}

void EffectManager::StartCoinEffect(const engine::Transform& coinTransform) {
    ShowVFX(coinCollectedEffect, coinTransform.position(), engine::Quaternion::identity());
}

// The caller adds 1 first. The first pursuer of a pair brings the count to 1 and leaves the coin;
// the second brings it to 2, which makes no coin and resets the count to 0 for the next pair.
void EffectManager::SpawnCoin(engine::Vector3 pos, engine::Quaternion rot) {
    if (destroyCount_ == 1) {
        if (coin) engine::Instantiate(*coin, pos, rot);
    } else {
        destroyCount_ = 0;
    }
}

// Unlike SpawnCoin, this also makes the explosion depend on the count.
void EffectManager::StartDestroyEffect(const engine::Component& collider) {
    if (destroyCount_ != 1) {
        destroyCount_ = 0;
        return;
    }
    const engine::Vector3 at = collider.transform().position();
    ShowVFX(carExplosion, at, engine::Quaternion::identity());
    if (collider.CompareTag("Enemy")) ShowVFX(coin, at, engine::Quaternion::identity());
}

void EffectManager::ShakeStaticCamera() {
    if (auto* c = camController()) c->ShakeStaticCamera();
}

void EffectManager::OnPlayerDamage(int) {
    if (auto* c = camController()) c->ShakeMovingCamera();
}

void EffectManager::ShakingCamera(const std::string& targetTag) {
    auto* c = camController();
    if (!c) return;
    if (targetTag == "Player")
        c->ShakeStaticCamera();
    else if (targetTag == "Enemy")
        c->ShakeMovingCamera();
}

}  // namespace game
