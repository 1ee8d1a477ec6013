#include "content/game/GameScenes.h"

#include <algorithm>
#include <cmath>

#include "content/game/GameScreens.h"
#include "content/game/GameTemplates.h"
#include "content/game/GameTuning.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/ui/LayoutMarks.h"
#include "game/run/StoredValue.h"
#include "game/shell/CharacterEvents.h"
#include "game/shell/CharacterManager.h"
#include "game/run/CameraController.h"
#include "game/run/EffectManager.h"
#include "game/run/GameManager.h"
#include "game/run/GroundController.h"
#include "game/run/RunTape.h"

namespace content {

using namespace engine;

namespace game {

namespace {

const Vector3 kStart{0, kCarHeight, 0};

}  // namespace

void Sky() {
    RenderSettings::ambientLight = Color(0.45f, 0.48f, 0.56f);
    RenderSettings::fog = true;
    RenderSettings::fogColor = Color::Hex(0x8fb3d9);
    RenderSettings::fogStartDistance = 70;
    RenderSettings::fogEndDistance = 160;
    GameObject& sun = GameObject::Create("Sun");
    auto& light = sun.AddComponent<Light>();
    light.color = Color(1.0f, 0.96f, 0.88f);
    light.intensity = 1.0f;
    sun.transform().SetEulerAngles({55, -35, 0});
}

namespace {
// The game camera's field of view spans the window's long side: in portrait the height, in
// landscape the width, so a car is as large on screen either way up.
class FitGameView : public ComponentT<FitGameView> {
  public:
    float longSideFieldOfView = 50;

  protected:
    void LateUpdate() override {
        auto* cam = gameObject().GetComponent<Camera>();
        const int w = Screen::width(), h = Screen::height();
        if (!cam || w <= 0 || h <= 0) return;
        const float aspect = static_cast<float>(w) / static_cast<float>(h);
        const float half = longSideFieldOfView * 0.5f * Mathf::Deg2Rad;
        cam->fieldOfView = aspect > 1 ? 2 * Mathf::Atan(Mathf::Tan(half) / aspect) * Mathf::Rad2Deg : longSideFieldOfView;
    }
};
}  // namespace

namespace {
// Hands the ground only the materials that do not share the chosen car's hue: at once (before
// the ground dresses its tiles) and whenever another car is chosen.
class GroundForCar : public ComponentT<GroundForCar> {
  protected:
    void Awake() override {
        const int count = static_cast<int>(Templates().carPaints.size());
        Apply(::game::ReadStoredInt(::game::CharacterManager::CURRENT_CHARACTER_KEY,
                                    [count](int v) { return v >= 0 && v < count; })
                  .value_or(0));
    }
    void OnEnable() override {
        handler_ = ::game::CharacterEvents::ChangeCharacter().Add([this](int index) {
            Apply(index);
            if (auto* g = gameObject().GetComponent<::game::GroundController>()) g->ChangeGroundMaterial();
        });
    }
    void OnDisable() override { ::game::CharacterEvents::ChangeCharacter().Remove(handler_); }

  private:
    void Apply(int carIndex) {
        if (auto* g = gameObject().GetComponent<::game::GroundController>())
            g->groundMaterials = Templates().GroundMaterialsFor(carIndex);
    }
    engine::EventHandle handler_{};
};
}  // namespace

bool QuitOnBack::OnBack() {
    if (auto* rt = Runtime::TryCurrent()) rt->RequestQuit();
    return true;
}

void CameraAboveStrips::LateUpdate() {
    auto* cam = gameObject().GetComponent<Camera>();
    const int w = Screen::width(), h = Screen::height();
    if (!cam || h <= 0) return;
    const float strip = std::min(engine::ui::ScreenStrip::BottomPixels(w, h), h * 0.5f) / static_cast<float>(h);
    if (std::fabs(cam->rect.y - strip) > 1e-4f) cam->rect = {0, strip, 1, 1 - strip};
}

Camera& MakeCamera(Vector3 at, Vector3 lookAt) {
    GameObject& camObj = GameObject::Create("Main Camera");
    camObj.SetTag("MainCamera");
    auto& cam = camObj.AddComponent<Camera>();
    cam.fieldOfView = 50;
    camObj.AddComponent<FitGameView>().longSideFieldOfView = cam.fieldOfView;
    cam.nearClipPlane = 1.0f;
    cam.farClipPlane = 400;
    cam.backgroundColor = RenderSettings::fogColor;
    camObj.transform().SetPosition(at);
    camObj.transform().LookAt(lookAt);
    return cam;
}

namespace {

void BuildMain(Scene&) {
    ::game::RunTape::SceneStarting();  // seeds a match's run and starts its recording or playback
    EnsureGameServices();
    const GameTemplates& t = Templates();
    const GameTuning& tuning = Tuning();
    Sky();

    Camera& cam = MakeCamera(kStart + Vector3(0, 50, -24), kStart + Vector3(0, 0, 6));
    cam.cullingMask = LayerMask::All & ~(1 << kChooserLayer);
    cam.gameObject().AddComponent<::game::CameraController>();

    auto& fxGo = GameObject::Create("EffectManager");
    auto& fx = fxGo.AddComponent<::game::EffectManager>();
    fx.cam = cam.gameObject();
    fx.coin = t.coin;
    fx.carExplosion = t.carExplosion;
    fx.grenadeExplosion = t.grenadeExplosion;
    fx.coinCollectedEffect = t.coinCollectedEffect;
    fx.fireSpark = t.fireSpark;
    fx.impactSpark = t.impactSpark;

    auto& gmGo = GameObject::Create("GameManager");
    auto& gm = gmGo.AddComponent<::game::GameManager>();
    gm.increasingDiffValue = tuning.increasingDiffValue;
    gm.startCountdown = tuning.startCountdown;
    gm.startPlayerPosition = kStart;
    gm.playerToSpawn = t.playerBody;

    // The zone: a flat quad whose x and y scale are its extent along world x and z.
    GameObject& zone = GameObject::Create("Zone");
    zone.transform().SetPosition(kStart);
    zone.transform().SetRotation(Quaternion::Euler(90, 0, 0));
    zone.transform().SetLocalScale({220, 220, 1});
    auto& ground = zone.AddComponent<::game::GroundController>();
    ground.groundMaterials = t.groundMaterials;
    zone.AddComponent<GroundForCar>();
    ground.enemiesToSpawn = t.pursuers;
    ground.obstaclesToSpawn = t.obstacles;
    ground.maxEnemySpawn = tuning.maxEnemySpawn;
    ground.maxEnemyInOneWave = tuning.maxEnemyInOneWave;
    ground.maxObstacleOnRoad = tuning.maxObstacleOnRoad;
    ground.spawnDelayTime = tuning.spawnDelayTime;
    ground.mainCamera = cam;
    ground.groundTemplate = t.groundTile;
    // The boundary moves with the zone: 660 x 660 across, 300 tall (local z is world height).
    GameObject& boundary = zone.AddChild("Boundary");
    boundary.SetTag("Boundary");
    // Only obstacles need to meet the boundary: on its own layer it spares the cars a contact test.
    LayerMask::SetLayerName(kBoundaryLayer, "Boundary");
    LayerMask::SetLayerName(kObstacleLayer, "Obstacle");
    Physics::IgnoreLayerCollision(kBoundaryLayer, 0);
    boundary.SetLayer(kBoundaryLayer);
    auto& box = boundary.AddComponent<BoxCollider>();
    box.SetSize({3, 3, 300});
    box.SetIsTrigger(true);

    BuildGameScreens();
}

}  // namespace

}  // namespace game

void RegisterGameScenes() {
    SceneManager::Register(game::kMainScene, game::BuildMain);
}

}  // namespace content
