#pragma once
// The arcade game's scenes: "Menu" (creates the persistent services once; its play control opens
// the platform request and loads "Main") and "Main" (ground, zone, boundary, camera, effects,
// spawner and the run). Registered through content::RegisterScenes().
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/BackKey.h"

namespace content {

void RegisterGameScenes();  // "Main"
void RegisterMenuScene();   // "Menu" (MenuScene.cpp; not in the simulation-only builds, which have no platform)

namespace game {

inline constexpr const char* kMenuScene = "Menu";
inline constexpr const char* kMainScene = "Main";

// The persistent services, created by whichever game scene loads first (GameServices.cpp).
void EnsureGameServices();

// The menu scene (MenuScene.cpp): title, play button, the car on a randomly dressed ground, and
// the platform's bridge when the program set the platform up (content/platform/PlatformSetup.h).
void BuildMenuScene(engine::Scene& scene);

// Pieces both scenes use: the sun, fog and ambient light; a camera at `at` looking at `lookAt`.
void Sky();
engine::Camera& MakeCamera(engine::Vector3 at, engine::Vector3 lookAt);

// On the start screen's play control: the back key there leaves the game, as it leaves a phone
// app at its root (engine/ui/BackKey.h).
class QuitOnBack : public engine::ComponentT<QuitOnBack>, public engine::ui::IBackHandler {
  public:
    bool OnBack() override;
};

// Keeps the Camera on its object above the screen strips (engine/ui/LayoutMarks.h): its viewport
// is the window less the banner. For views that are only looked at (the menu, the chooser); the
// run's camera keeps the whole window, because where enemies spawn is worked out from its view.
class CameraAboveStrips : public engine::ComponentT<CameraAboveStrips> {
  public:
    bool IsLookOnly() const override { return true; }

  protected:
    void LateUpdate() override;
};

}  // namespace game
}  // namespace content
