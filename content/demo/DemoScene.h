#pragma once
// The demo scene "Demo": a box car driving in circles over a tiled ground, past trigger pads that
// flash as it crosses them, with tyre marks, exhaust sparks and a camera looking down at an angle.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace content::demo {

inline constexpr const char* kSceneName = "Demo";

// Drives its object round a circle about `center`, facing along the path.
class DemoDriver : public engine::ComponentT<DemoDriver> {
  public:
    engine::Vector3 center;
    float radius = 5.0f;
    float degreesPerSecond = 50.0f;
    float angle = 0.0f;  // degrees; 0 is straight ahead (+z) of the centre

    void Place();

  protected:
    void Start() override { Place(); }
    void Update() override;
};

// A trigger pad: flashes (material swap and a burst of sparks) whenever the car's collider enters
// its trigger volume.
class DemoPad : public engine::ComponentT<DemoPad> {
  public:
    engine::Ref<engine::GameObject> car;
    engine::Ref<engine::MeshRenderer> disc, volume;
    engine::Ref<engine::ParticleSystem> burst;
    std::shared_ptr<engine::Material> idleMaterial, flashMaterial, volumeIdle, volumeFlash;
    float flashSeconds = 0.6f;
    int flashCount = 0;
    bool carInside = false;

    void Flash();
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

  protected:
    void Update() override;

  private:
    float flashLeft_ = 0;
};

}  // namespace content::demo
