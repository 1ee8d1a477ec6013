/*
 * Keeps the ground under the player's car and fills the road with pursuers and obstacles. While
 * the state is Playing, Update moves the zone object and the tiles after the car. Apart from that,
 * a task wakes every `spawnDelayTime` seconds and, once the car drives, projects the screen
 * corners onto the ground, turns them into the four spawn points and spawns from those, in that
 * order. Spawning draws from Random, the choice of ground material from VisualRandom.
 */
#include "game/run/GroundController.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/render/MeshRenderer.h"
#include "game/run/CameraController.h"
#include "game/run/GameManager.h"
#include "game/run/RunRules.h"
#include "game/run/ScoreManager.h"
#include "game/shell/CharacterEvents.h"

namespace game {

using engine::Vector3;

void GroundController::Awake() {
    if (!instance_.Claim(*this, engine::InstanceLifetime::Scene)) return;
}

void GroundController::OnDestroy() {
    instance_.Release(*this);
}

void GroundController::OnEnable() {
    changeHandler_ = CharacterEvents::ChangeCharacter().Add([this](int i) { OnPlayerChangeCharacter(i); });
}

void GroundController::OnDisable() {
    CharacterEvents::ChangeCharacter().Remove(changeHandler_);
}

void GroundController::Start() {
    InitGroundContainer();
    // Counters and zone points are cleared before the spawn loop starts, because the loop reads
    // them.
    InitializeValue();
    CalculateBorder();
    StartTask(CR_SpawnObjects());
}

void GroundController::InitGroundContainer() {
    if (groundMaterials.empty() || !groundTemplate) {
        engine::Log::Error("GroundController: no ground materials or no tile template in the scene");
        return;
    }
    // The tiles are only seen: a run that is only simulated has none.
    if (groundTemplate->root().lookOnly() && engine::SimulationOnly()) return;
    // One material is drawn for all nine tiles. VisualRandom keeps this draw out of the sequence
    // that decides the spawns.
    const auto& material =
        groundMaterials[engine::VisualRandom::Range(0, static_cast<int>(groundMaterials.size()))];
    engine::GameObject& container = engine::GameObject::Create("GroundContainer");
    container_ = container;
    GameManager* gm = GameManager::Instance();
    centerGroundPoint = gm ? gm->StartPlayerPosition() : Vector3::zero();
    const Vector3 c = centerGroundPoint;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
            // A 3 by 3 square around the centre, two units below it. With a `groundSize` of 100
            // and the centre at the origin, the tiles stand at -100, 0 and 100 on x and z. The 90
            // degree turn lays each one flat, so its x and y scale cover the ground.
            engine::GameObject& tile = engine::Instantiate(
                *groundTemplate, Vector3(c.x + groundSize * j, c.y - 2, c.z + groundSize * i),
                engine::Quaternion::Euler(90, 0, 0), &container.transform());
            tile.transform().SetLocalScale({groundSize, groundSize, 1});
            if (auto* r = tile.GetComponent<engine::MeshRenderer>()) r->SetMaterial(material);
            groundList.emplace_back(tile);
        }
}

void GroundController::ClearGroundContainer() {
    // The tiles are children of the container and go with it; the list is emptied so that it keeps
    // no references to them.
    if (auto* c = container_.get()) engine::DestroyImmediate(*c);
    container_.reset();
    groundList.clear();
}

void GroundController::InitializeValue() {
    currentEnemiesCount = 0;
    currentObstacleCount = 0;
    maxEnemyOnRoad = 0;
    spawnZonePoints.fill(Vector3::zero());
    topLeft = topRight = bottomLeft = bottomRight = Vector3::zero();
    randomSpawnPosition = Vector3::zero();
    StartTask(UpdateGroundWhenCreateNewCharacter());
}

void GroundController::CalculateBorder() {
    const Vector3 p = transform().position();
    const Vector3 s = transform().localScale();
    // The zone's y scale is its depth along z. At position (10, 0, 20) with scale (80, 60), x runs
    // from -30 to 50 and z from -10 to 50.
    maxPosition = {p.x + s.x / 2, p.y, p.z + s.y / 2};
    minPosition = {p.x - s.x / 2, p.y, p.z - s.y / 2};
}

void GroundController::Update() {
    GameManager* gm = GameManager::Instance();
    engine::GameObject* car = gm ? gm->PlayerObject() : nullptr;
    if (!car || gm->State() != GameState::Playing) return;
    const Vector3 p = car->transform().position();
    UpdateGroundPosition(p);
    UpdateGroundListPosition(p);
}

void GroundController::UpdateGroundPosition(Vector3 p) {
    const Vector3 s = transform().localScale();
    rules::Zone zone{transform().position(), {s.x, s.y}};
    // FollowZone works on a copy. Only when it reports a move is the position written back, and
    // the border, which derives from that position, is worked out again.
    if (rules::FollowZone(zone, p, padding)) {
        transform().SetPosition(zone.position);
        CalculateBorder();
    }
}

void GroundController::UpdateGroundListPosition(Vector3 p) {
    std::vector<Vector3> tiles;
    tiles.reserve(groundList.size());
    // A tile that is gone gets a zero position as placeholder, so that indexes in `tiles` and
    // `groundList` still match; the loop below skips it.
    for (const auto& t : groundList) tiles.push_back(t ? t->transform().position() : Vector3::zero());
    rules::FollowTiles(tiles, centerGroundPoint, p, groundSize);
    for (size_t i = 0; i < groundList.size(); ++i)
        if (auto* t = groundList[i].get(); t && t->transform().position() != tiles[i])
            t->transform().SetPosition(tiles[i]);
}

void GroundController::CalculateWorldPointScreenCorners() {
    engine::Camera* cam = mainCamera.get();
    if (!cam) {
        engine::Log::Error("GroundController: no main camera set");
        return;
    }
    // A level plane at the height of this object, not of the tiles, which lie lower.
    const engine::Plane ground(Vector3::up(), transform().position());
    // Seen from where the camera stands without its shake, which is only for the eye.
    const auto* follow = cam->GetComponent<CameraController>();
    const Vector3 eye = follow ? follow->followPosition() : cam->transform().position();
    Vector3 vps[4] = {vpTopLeft, vpTopRight, vpBottomLeft, vpBottomRight};
    // The zone is the view of a screen no narrower than 1:4 and no wider than 4:1, whatever the
    // window: a sliver of a window would squeeze it to a line.
    const float aspect = cam->aspect();
    // The viewport corners are stretched about the middle, 0.5. At an aspect of 0.125 with a limit
    // of 0.25, `sx` is 2, so x values 0 and 1 become -0.5 and 1.5. An aspect of 8 against a limit
    // of 4 does the same to y.
    const float sx = aspect < rules::kNarrowestSpawnAspect ? rules::kNarrowestSpawnAspect / aspect : 1.0f;
    const float sy = aspect > rules::kWidestSpawnAspect ? aspect / rules::kWidestSpawnAspect : 1.0f;
    if (sx != 1.0f || sy != 1.0f)
        for (Vector3& v : vps) v = {0.5f + (v.x - 0.5f) * sx, 0.5f + (v.y - 0.5f) * sy, v.z};
    Vector3* corners[4] = {&topLeft, &topRight, &bottomLeft, &bottomRight};
    for (int k = 0; k < 4; ++k) {
        const engine::Ray ray = cam->ViewportPointToRay(vps[k], eye);
        float enter = 0;
        // A ray that misses the ground, or meets it at no finite point, leaves that corner as the
        // previous pass set it, or at zero if no pass has.
        if (!ground.Raycast(ray, enter)) continue;
        const Vector3 at = ray.GetPoint(enter);
        if (std::isfinite(at.x) && std::isfinite(at.z)) *corners[k] = at;
    }
}

void GroundController::CalculateSpawnZone() {
    spawnZonePoints = rules::SpawnZone(topLeft, topRight, bottomLeft, bottomRight, fromScreenToEnemyZone);
}

void GroundController::SpawnEnemies() {
    // The edge is drawn once, so a whole wave comes from one side. The order of the Random draws
    // matters: edge, end, wave size, then position and template for each pursuer. Reordering them
    // gives other spawns from the same random sequence.
    const int i = engine::Random::Range(0, 4);
    const int r = engine::Random::Range(0, 2);
    const int j = rules::SpawnEdgeEnd(i, r);
    GameManager* gm = GameManager::Instance();
    ScoreManager* score = ScoreManager::Instance();
    // Without a game manager the fallback 12 equals IncreasingDiffValue() at its default setting.
    maxEnemyOnRoad = rules::MaxEnemyOnRoad(score ? score->Score() : 0, gm ? gm->IncreasingDiffValue() : 12.0f,
                                           maxEnemySpawn);
    // The upper bound is exclusive, hence the + 1: a `maxEnemyInOneWave` of 3 gives one to three
    // pursuers.
    const int n = engine::Random::Range(1, maxEnemyInOneWave + 1);
    for (int k = 0; k < n; ++k) {
        // Checked for each pursuer, so a wave can be cut short: with a cap of 5 and 4 on the road,
        // a wave of three places one.
        if (currentEnemiesCount >= maxEnemyOnRoad) break;
        if (enemiesToSpawn.empty()) {
            engine::Log::Error("GroundController: no pursuer templates in the scene");
            return;
        }
        currentEnemiesCount += 1;
        const Vector3 pi = spawnZonePoints[i], pj = spawnZonePoints[j];
        const float x = engine::Random::Range(pi.x, pj.x);
        const Vector3 e = pi - pj;
        // The edge turned by 90 degrees in the ground plane: an edge of (10, 0, 0) gives (0, 0,
        // 10).
        normalVector = {-e.z, 0, e.x};
        // Taking z from the edge at the drawn x keeps the pursuer on the line between the two
        // corners.
        const float z = rules::EdgeZAt(pi, pj, x);
        const auto& tpl = enemiesToSpawn[engine::Random::Range(0, static_cast<int>(enemiesToSpawn.size()))];
        const float y = tpl->root().transform().localPosition().y;
        randomSpawnPosition = {x, y, z};
        if (!std::isfinite(x) || !std::isfinite(z)) {  // never a pursuer at no place
            // Takes back the count made above, since this pursuer is not created and would
            // otherwise hold a place under the cap.
            currentEnemiesCount -= 1;
            continue;
        }
        engine::Instantiate(*tpl, randomSpawnPosition, engine::Quaternion::identity());
    }
}

void GroundController::SpawnObstacles() {
    if (currentObstacleCount > maxObstacleOnRoad) return;
    if (obstaclesToSpawn.empty()) {
        engine::Log::Error("GroundController: no obstacle templates in the scene");
        return;
    }
    const auto& tpl = obstaclesToSpawn[engine::Random::Range(0, static_cast<int>(obstaclesToSpawn.size()))];
    // Corners 3 and 1 span a box, and x and z are drawn independently, so an obstacle can land
    // anywhere inside it, not just on an edge as pursuers do.
    const float x = engine::Random::Range(spawnZonePoints[3].x, spawnZonePoints[1].x);
    const float z = engine::Random::Range(spawnZonePoints[3].z, spawnZonePoints[1].z);
    engine::Instantiate(*tpl, Vector3(x, maxSpawnZoneY, z), engine::Quaternion::identity());
    currentObstacleCount += 1;
}

engine::Task GroundController::CR_SpawnObjects() {
    for (;;) {
        if (GameManager::Driving()) {  // nothing comes during the start's countdown
            // Worked out afresh on each pass, because the camera moves on between waves.
            CalculateWorldPointScreenCorners();
            CalculateSpawnZone();
            SpawnEnemies();
            SpawnObstacles();
        }
        // Waits whether or not anything was spawned. Without it the loop would never give control
        // back while the car is not driving.
        co_await engine::Wait(spawnDelayTime);
    }
}

void GroundController::OnPlayerChangeCharacter(int) {
    StartTask(UpdateGroundWhenCreateNewCharacter());
    if (GameManager::CurrentState() == GameState::GameOver) {
        GameManager* gm = GameManager::Instance();
        // Set here as well because InitGroundContainer can return before it sets the centre.
        centerGroundPoint = gm ? gm->StartPlayerPosition() : Vector3::zero();
        ClearGroundContainer();
        InitGroundContainer();
    }
}

engine::Task GroundController::UpdateGroundWhenCreateNewCharacter() {
    // The new car is only placed at the end of a frame, so it may not exist yet when this task
    // starts.
    co_await engine::Wait(0.05f);
    GameManager* gm = GameManager::Instance();
    engine::GameObject* car = gm ? gm->PlayerObject() : nullptr;
    if (!car) co_return;
    // The first time the offset is still zero and is only recorded. Later the zone is moved to
    // keep it: with an offset of (0, 0, 10), a new car at (5, 0, 0) puts the zone at (5, 0, 10).
    if (currentOffset != Vector3::zero())
        transform().SetPosition(car->transform().position() + currentOffset);
    currentOffset = transform().position() - car->transform().position();
}

void GroundController::ChangeGroundMaterial() {
    if (groundMaterials.empty()) return;
    // One draw serves all the renderers found, so they keep matching each other.
    const auto& m = groundMaterials[engine::VisualRandom::Range(0, static_cast<int>(groundMaterials.size()))];
    std::vector<engine::MeshRenderer*> rs;
    gameObject().GetComponentsInChildren<engine::MeshRenderer>(rs);
    for (auto* r : rs) r->SetMaterial(m);
}

}  // namespace game
