#pragma once
// The scene's one maker of visual effects and of the coin that two crashing pursuers leave; it
// also turns the car's damage into a camera shake. The first instance stays.
#include <memory>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/SingleInstance.h"

namespace game {

class CameraController;

class EffectManager : public engine::ComponentT<EffectManager> {
  public:
    static EffectManager* instance() { return instance_.get(); }

    engine::Ref<engine::GameObject> cam;
    std::shared_ptr<engine::Template> coin, carExplosion, grenadeExplosion, coinCollectedEffect, fireSpark,
        impactSpark;

    // Crash counter: of two cars crashing in one step only the first makes the coin.
    int destroyCount() const { return destroyCount_; }
    void SetDestroyCount(int n) { destroyCount_ = n; }

    void ShowVFX(const std::shared_ptr<engine::Template>& effect, engine::Vector3 pos,
                 engine::Quaternion rot);
    void StartCoinEffect(const engine::Transform& coinTransform);
    void SpawnCoin(engine::Vector3 pos, engine::Quaternion rot);
    // For a wreck shown in full (the game never asks for one): explosion, and a coin for a pursuer.
    void StartDestroyEffect(const engine::Component& collider);
    void ShakeStaticCamera();
    void OnPlayerDamage(int amount);
    void ShakingCamera(const std::string& targetTag);

    CameraController* camController() const;
    void RemapReferences(const engine::CloneMap& map) override { cam = map.Remap(cam); }

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    static inline thread_local engine::SingleInstance<EffectManager> instance_;
    int destroyCount_ = 0;
    engine::Ref<CameraController> camController_;
    engine::EventHandle damageHandler_ = 0;
};

}  // namespace game
