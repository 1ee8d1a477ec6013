#include "content/game/GameScenes.h"

#include "content/game/GameScreens.h"
#include "content/game/GameTemplates.h"
#include "content/game/GameTuning.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "game/run/CameraController.h"
#include "game/run/EffectManager.h"
#include "game/run/GameManager.h"
#include "game/run/GroundController.h"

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

Camera& MakeCamera(Vector3 at, Vector3 lookAt) {
    GameObject& camObj = GameObject::Create("Main Camera");
    camObj.SetTag("MainCamera");
    auto& cam = camObj.AddComponent<Camera>();
    cam.fieldOfView = 50;
    cam.nearClipPlane = 1.0f;
    cam.farClipPlane = 400;
    cam.backgroundColor = RenderSettings::fogColor;
    camObj.transform().SetPosition(at);
    camObj.transform().LookAt(lookAt);
    return cam;
}

namespace {

void BuildMain(Scene&) {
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
    gm.startPlayerPosition = kStart;
    gm.playerToSpawn = t.playerBody;

    // The zone: a flat quad whose x and y scale are its extent along world x and z.
    GameObject& zone = GameObject::Create("Zone");
    zone.transform().SetPosition(kStart);
    zone.transform().SetRotation(Quaternion::Euler(90, 0, 0));
    zone.transform().SetLocalScale({220, 220, 1});
    auto& ground = zone.AddComponent<::game::GroundController>();
    ground.groundMaterials = t.groundMaterials;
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
    SceneManager::Register(game::kMenuScene, game::BuildMenuScene);
    SceneManager::Register(game::kMainScene, game::BuildMain);
}

}  // namespace content
