#include "content/game/GameScenes.h"

#include "content/game/GameScreens.h"
#include "content/game/GameTemplates.h"
#include "content/game/GameTuning.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundPresets.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "game/run/CameraController.h"
#include "game/run/CoinManager.h"
#include "game/run/EffectManager.h"
#include "game/run/GameManager.h"
#include "game/run/GroundController.h"
#include "game/run/PlatformLink.h"
#include "game/run/ScoreManager.h"
#include "game/shell/CharacterManager.h"
#include "game/shell/DailyRewardController.h"
#include "game/shell/SoundManager.h"
#include "game/shell/StoreUIController.h"

namespace content {

using namespace engine;

namespace game {

namespace {

const Vector3 kStart{0, kCarHeight, 0};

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

void BuildMenu(Scene&) {
    EnsureGameServices();
    const GameTemplates& t = Templates();
    Sky();
    MakeCamera({0, 9, -12}, {0, 0, 0});
    auto& groundGo = GameObject::Create("MenuGround");
    groundGo.AddComponent<MeshRenderer>(
        Mesh::CreatePlane({120, 120}, 4, {12, 12}),
        t.groundMaterials[Random::Range(0, static_cast<int>(t.groundMaterials.size()))]);
    auto* cm = ::game::CharacterManager::Instance();
    const int index = cm ? cm->CurrentCharacterIndex() : 0;
    GameObject& car = Instantiate(t.characters[static_cast<size_t>(index) % t.characters.size()]->root());
    car.transform().SetPosition({0, 0, 0});
    car.transform().SetEulerAngles({0, 150, 0});
    GameObject::Create("Play").AddComponent<MenuPlay>();
}

}  // namespace

void EnsureGameServices() {
    if (::game::ScoreManager::Instance()) return;
    const GameTemplates& t = Templates();
    GameObject& go = GameObject::Create("GameServices");
    go.AddComponent<::game::ScoreManager>();
    go.AddComponent<::game::CoinManager>().initialCoins = Tuning().initialCoins;
    go.AddComponent<::game::CharacterManager>().characters = t.characters;
    go.AddComponent<::game::DailyRewardController>();
    go.AddComponent<::game::InAppPurchaser>().coinPacks = {{"vanto_coins_250", "0.99 USD", 250},
                                                           {"vanto_coins_1000", "2.99 USD", 1000},
                                                           {"vanto_coins_3000", "6.99 USD", 3000},
                                                           {"vanto_coins_10000", "14.99 USD", 10000}};
    auto& sm = go.AddComponent<::game::SoundManager>();
    sm.bgmSource = go.AddComponent<AudioSource>();
    sm.sfxSource = go.AddComponent<AudioSource>();
    sm.specialSfxSource = go.AddComponent<AudioSource>();
    sm.bgmSource->SetVolume(0.55f);
    // Synthesized once per process: the music loop alone takes a moment to render.
    static const struct Clips {
        AudioClipPtr background = sounds::MusicLoop(), button = sounds::ButtonClick(),
                     coin = sounds::CoinChime(), score = sounds::ScoreChime(),
                     gameOver = sounds::GameOverSting(), tick = sounds::Tick(),
                     rewarded = sounds::RewardFanfare(), unlock = sounds::UnlockJingle(),
                     flyAway = sounds::Whoosh(), explode = sounds::Explosion();
    } clips;
    sm.background.clip = clips.background;
    sm.button.clip = clips.button;
    sm.coin.clip = clips.coin;
    sm.score.clip = clips.score;
    sm.gameOver.clip = clips.gameOver;
    sm.tick.clip = clips.tick;
    sm.rewarded.clip = clips.rewarded;
    sm.unlock.clip = clips.unlock;
    sm.flyAway.clip = clips.flyAway;
    sm.explode.clip = clips.explode;
    DontDestroyOnLoad(go);
    // Components added to an object outside a building scene wake at once: read the balance now
    // that initialCoins is set.
    if (auto* coins = ::game::CoinManager::Instance()) coins->Reset();
}

void TapToPlay::Update() {
    ::game::GameManager* gm = ::game::GameManager::Instance();
    if (!gm || enabledForBots) return;
    const bool pressed = Input::GetMouseButtonDown(0);
    if (gm->State() == ::game::GameState::GameOver) {
        overFor_ += Time::deltaTime();
        if (overFor_ > 2.0f && pressed) gm->RestartGame(0.2f);
    } else {
        overFor_ = 0;
    }
}

void MenuPlay::Update() {
    if (!Input::GetMouseButtonDown(0)) return;
    ::game::PlatformLink::RequestOpen();
    SceneManager::LoadScene(kMainScene);
}

}  // namespace game

void RegisterGameScenes() {
    SceneManager::Register(game::kMenuScene, game::BuildMenu);
    SceneManager::Register(game::kMainScene, game::BuildMain);
}

}  // namespace content
