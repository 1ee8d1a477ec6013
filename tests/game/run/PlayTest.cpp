#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "game/run/PlayerEvents.h"
#include "game/run/RunRules.h"
#include "game/shell/CharacterEvents.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/PlaySupport.h"

using namespace game;
using engine::Quaternion;
using engine::Vector3;

namespace {

gametest::PlaySceneOptions Options(int detonateCount, bool ground = false,
                                   std::vector<std::shared_ptr<engine::Template>> pursuers = {},
                                   std::vector<std::shared_ptr<engine::Template>> obstacles = {}) {
    gametest::PlaySceneOptions o;
    o.detonateCount = detonateCount;
    o.ground = ground;
    o.pursuers = std::move(pursuers);
    o.obstacles = std::move(obstacles);
    return o;
}

class Play : public gametest::StoreFixture {
  protected:
    void SetUp() override {
        StoreFixture::SetUp();
        GameManager::isRestart = false;
        GameManager::SetGameCount(0);
        engine::Input::Reset();
        rt.AddSystem(std::make_shared<engine::InputSystem>());
    }
    void TearDown() override {
        engine::Input::Reset();
        StoreFixture::TearDown();
    }
    void Load(gametest::PlaySceneOptions o = {}) {
        gametest::RegisterPlayScene("PlayTest", std::move(o));
        ASSERT_TRUE(rt.LoadSceneNow("PlayTest"));
        rt.Step();  // the car is placed at the end of the first frame
        ASSERT_NE(car(), nullptr);
        rt.Step();  // and starts in the next
    }
    void StartRun() {
        GameManager::Instance()->StartGame();
        rt.Step();
        ASSERT_EQ(GameManager::Instance()->State(), GameState::Playing);
    }
    // Steps one physics step at a time (frames of exactly 0.02 s).
    void Steps(int n) {
        for (int i = 0; i < n; ++i) rt.Step();
    }
    PlayerController* car() {
        auto* go = GameManager::Instance() ? GameManager::Instance()->PlayerObject() : nullptr;
        return go ? go->GetComponent<PlayerController>() : nullptr;
    }
    int score() { return ScoreManager::Instance()->Score(); }
    void Hold(float viewportX) {
        engine::Input::SimulatePointer(
            engine::Vector2(viewportX * static_cast<float>(engine::Screen::width()), 300), true);
    }
    void Release() { engine::Input::SimulatePointer(engine::Vector2(0, 0), false); }

    engine::Runtime rt{engine::RuntimeOptions{engine::ClockKind::Virtual, 0.02}};
};

}  // namespace

TEST_F(Play, CarParksUntilTheRunThenDrivesAndScoresDistanceDroppingTheRemainder) {
    Load();
    Steps(20);
    EXPECT_EQ(car()->transform().position(), Vector3(0, 0.5f, 0));  // parked in Prepare
    EXPECT_TRUE(car()->carRb->isKinematic());
    StartRun();
    const Vector3 start = car()->transform().position();
    // Each step moves 25 x 0.02 = 0.5; the first playing step only records the start.
    Steps(51);
    const float travelled = Vector3::Distance(start, car()->transform().position());
    EXPECT_NEAR(travelled, 25.0f, 0.6f);
    EXPECT_EQ(score(), 2);  // 25 units at 10 per point: 2, the 5 left over wait for more
    EXPECT_NEAR(car()->transform().position().x, 0, 1e-3f);
    EXPECT_GT(car()->transform().position().z, 24.0f);
}

TEST_F(Play, HeldTurnCountsItsFirstLoopAtOnceAndDropsAGrenadeAtTheCircleCentre) {
    Load(Options(2));
    GameManager::Instance()->movingDistancePerScore = 1e9f;  // loops only
    StartRun();
    Steps(5);
    const int before = score();
    Hold(0.9f);  // right half
    Steps(1);
    Steps(1);  // second held step: the turn starts counting here
    EXPECT_EQ(score(), before);
    Steps(1);  // 0.5 units from the turn's start: inside the window, a loop
    EXPECT_EQ(score(), before + 15);
    EXPECT_EQ(car()->currentDetonate, 1);
    EXPECT_GT(car()->transform().position().x, 0.0f);  // turning right
    // A full circle at 25 u/s and 10 rad/s takes about 31 steps: the second loop drops a grenade.
    int grenadesSeen = 0;
    Vector3 grenadeAt;
    for (int i = 0; i < 40 && grenadesSeen == 0; ++i) {
        Steps(1);
        if (auto* g = engine::FindObjectOfType<GrenadeController>()) {
            ++grenadesSeen;
            grenadeAt = g->transform().position();
        }
    }
    ASSERT_EQ(grenadesSeen, 1);
    EXPECT_EQ(score() - before, 30);
    // The circle's centre: radius 25 / 10 = 2.5 to the right of the car's path.
    const Vector3 carAt = car()->transform().position();
    EXPECT_NEAR(Vector3::Distance(Vector3(grenadeAt.x, carAt.y, grenadeAt.z), carAt), 2.5f, 0.1f);
    EXPECT_EQ(car()->currentDetonate, 0);
}

TEST_F(Play, ReleasingOrSwitchingSidesBreaksTheTurn) {
    Load(Options(5));
    StartRun();
    struct Case {
        const char* what;
        float second;
        bool release;
    };
    const Case cases[] = {{"release", 0.9f, true}, {"switch sides", 0.1f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hold(0.9f);
        Steps(3);
        EXPECT_EQ(car()->currentDetonate, 1);
        if (c.release) {
            Release();
            Steps(1);
            EXPECT_EQ(car()->currentDetonate, 0);
            EXPECT_FALSE(car()->turning);
        }
        Hold(c.second);
        Steps(1);
        // After a release the same rate as before goes on counting from this step; a reversed
        // rate cancels the turn's first step.
        EXPECT_EQ(car()->turning, c.release);
        EXPECT_EQ(car()->currentDetonate, 0);
        Release();
        Steps(2);
    }
}

TEST_F(Play, TwoHitsWreckTheCarOnceAndEndTheRun) {
    Load();
    StartRun();
    std::vector<int> damage;
    int died = 0;
    engine::ScopedHandler<int> a(PlayerEvents::PlayerTakeDamage(), [&](int n) { damage.push_back(n); });
    engine::ScopedHandler<> b(PlayerEvents::PlayerDied(), [&] { ++died; });
    car()->TakeDamage(1);
    Steps(5);
    EXPECT_EQ(GameManager::Instance()->State(), GameState::Playing);
    EXPECT_EQ(car()->currentHealth, 1);
    car()->TakeDamage(1);
    EXPECT_EQ(died, 1);
    EXPECT_EQ(GameManager::Instance()->State(), GameState::GameOver);
    EXPECT_FALSE(car()->carCollider->enabled());
    car()->TakeDamage(1);  // nothing reaches a wreck
    EXPECT_EQ(died, 1);
    EXPECT_EQ(damage, (std::vector<int>{1, 1}));
    const float y0 = car()->transform().position().y;
    Steps(10);
    EXPECT_GT(car()->transform().position().y, y0 + 1.0f);  // blown upwards
    Steps(50);
    EXPECT_TRUE(car()->carRb->isKinematic());  // frozen after behaviourDuration
    EXPECT_EQ(GameManager::GameCount(), 1);
}

TEST_F(Play, PursuerStrikeScoresInsideTheAngleBoundsAndDamagesOutside) {
    struct Case {
        float angle;
        bool damages;
    };
    const Case cases[] = {{0, true},   {2.5f, true}, {3, false}, {20, false},
                          {40, false}, {41, true},   {90, true}, {180, true}};
    auto pursuer = gametest::MakePursuer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Load();
        const int health = car()->currentHealth;
        const int before = score();
        // Overlapping the parked car, heading `angle` degrees off its heading.
        auto& e = engine::Instantiate(*pursuer, Vector3(0, 0.5f, 1), Quaternion::Euler(0, c.angle, 0));
        engine::Ref<engine::GameObject> ref(e);
        Steps(2);
        EXPECT_EQ(car()->currentHealth, c.damages ? health - 1 : health);
        EXPECT_EQ(score() - before, c.damages ? 0 : 30);
        ASSERT_TRUE(ref);
        EXPECT_TRUE(ref->GetComponent<EnemyController>()->flying);
        Steps(60);
        EXPECT_FALSE(ref);  // removed after its wreck
    }
}

TEST_F(Play, TwoCrashingPursuersLeaveOneCoinWorthOneCoin) {
    Load();
    auto pursuer = gametest::MakePursuer();
    engine::Instantiate(*pursuer, Vector3(40, 0.5f, 40), Quaternion::identity());
    engine::Instantiate(*pursuer, Vector3(41, 0.5f, 41), Quaternion::Euler(0, 90, 0));
    Steps(2);
    auto coins = engine::FindObjectsOfType<CoinController>();
    ASSERT_EQ(coins.size(), 1u);
    const int balance = CoinManager::Instance()->Coins();
    Steps(8 * 50 + 5);  // nobody picks it up: it still pays when its 8 s are over
    EXPECT_TRUE(engine::FindObjectsOfType<CoinController>().empty());
    EXPECT_EQ(CoinManager::Instance()->Coins(), balance + 1);
}

TEST_F(Play, CrashCounterMakesCoinsOnTheFirstAndThirdCallback) {
    Load();
    EffectManager& fx = *EffectManager::instance();
    std::vector<size_t> coinsAfter;
    for (int i = 0; i < 3; ++i) {
        fx.SetDestroyCount(fx.destroyCount() + 1);
        fx.SpawnCoin({10.0f * i, 0.5f, 50}, Quaternion::identity());
        coinsAfter.push_back(engine::FindObjectsOfType<CoinController>().size());
    }
    EXPECT_EQ(coinsAfter, (std::vector<size_t>{1, 1, 2}));
    EXPECT_EQ(fx.destroyCount(), 1);
}

TEST_F(Play, CarCollectsACoin) {
    Load();
    StartRun();
    auto& coin =
        engine::Instantiate(*EffectManager::instance()->coin, Vector3(0, 0.5f, 6), Quaternion::identity());
    engine::Ref<engine::GameObject> ref(coin);
    const int balance = CoinManager::Instance()->Coins();
    Steps(20);
    EXPECT_FALSE(ref);
    EXPECT_EQ(CoinManager::Instance()->Coins(), balance + 1);
}

TEST_F(Play, GrenadeBlastReachesTheCircleAndWrecksTheCarAtOnce) {
    Load();
    StartRun();
    int died = 0;
    engine::ScopedHandler<> b(PlayerEvents::PlayerDied(), [&] { ++died; });
    engine::Instantiate(*car()->grenadeToSpawn, Vector3(60, 0.5f, 0), Quaternion::identity());
    auto pursuer = gametest::MakePursuer();
    auto& e = engine::Instantiate(*pursuer, Vector3(-60, 0.5f, -80), Quaternion::identity());
    engine::Ref<engine::GameObject> bystander(e);
    Steps(40);  // grows to full size in 0.1 s, then 1 s of fuse
    EXPECT_EQ(died, 0);
    Steps(25);
    EXPECT_EQ(died, 1);
    EXPECT_EQ(car()->currentHealth, 0);
    ASSERT_TRUE(bystander);
    EXPECT_FALSE(bystander->GetComponent<EnemyController>()->flying);  // pursuers are spared
}

TEST_F(Play, ObstacleCannotHurtWhileFallingAndHurtsOnceLanded) {
    Load();
    auto crate = gametest::MakeObstacle(0);
    GroundController::currentObstacleCount = 2;  // the two below, as the ground counts its own
    engine::Ref<engine::GameObject> onCar(
        engine::Instantiate(*crate, Vector3(0, 100, 0), Quaternion::identity()));
    engine::Ref<engine::GameObject> aside(
        engine::Instantiate(*crate, Vector3(20, 100, 0), Quaternion::identity()));
    Steps(50);  // 30 u/s, not by gravity
    EXPECT_NEAR(onCar->transform().position().y, 70.0f, 0.7f);
    EXPECT_FALSE(onCar->GetComponent<engine::Collider>()->enabled());
    // Falling through the parked car's height does not hurt; landing on it does.
    int hitStep = -1;
    for (int i = 0; i < 150 && hitStep < 0; ++i) {
        Steps(1);
        if (car()->currentHealth < 2) hitStep = i;
        if (hitStep < 0) {
            EXPECT_GT(onCar->transform().position().y, 1.5f - 1e-3f);
        }
    }
    ASSERT_GE(hitStep, 0);
    EXPECT_EQ(car()->currentHealth, 1);
    EXPECT_TRUE(onCar->GetComponent<Obstacle>()->isFlying);
    EXPECT_NEAR(aside->transform().position().y, 1.5f, 0.01f);  // resting on its ground height
    EXPECT_TRUE(aside->GetComponent<engine::Collider>()->enabled());
    Steps(105);
    EXPECT_FALSE(onCar);  // gone 2 s after the hit
    EXPECT_TRUE(aside);
    EXPECT_EQ(GroundController::currentObstacleCount, 1);  // the one that hit the car is no longer counted
}

TEST_F(Play, SpawnWavesFollowTheScoreAndTheCaps) {
    auto pursuer = gametest::MakePursuer();
    auto crate = gametest::MakeObstacle(0);
    Load(Options(3, true, {pursuer}, {crate}));
    StartRun();
    GroundController& g = *GroundController::Instance();
    EXPECT_EQ(GroundController::currentEnemiesCount, 0);  // score 0: nobody
    ScoreManager::Instance()->AddScore(42);               // log12 42 rounds to 2
    g.maxEnemyInOneWave = 5;
    for (int wave = 0; wave < 4; ++wave) {
        g.CalculateWorldPointScreenCorners();
        g.CalculateSpawnZone();
        g.SpawnEnemies();
        EXPECT_EQ(g.maxEnemyOnRoad, 2);
        EXPECT_LE(GroundController::currentEnemiesCount, 2);
    }
    auto spawned = engine::FindObjectsOfType<EnemyController>();
    EXPECT_EQ(spawned.size(), 2u);
    // Each lies on an edge of the spawn zone other than the one from corner 3 to corner 0.
    const auto& P = g.spawnZonePoints;
    for (EnemyController* e : spawned) {
        const Vector3 p = e->transform().position();
        bool onEdge = false;
        for (int i = 0; i < 3; ++i) {
            const float t = (p.x - P[i].x) / (P[i + 1].x - P[i].x);
            onEdge |=
                t >= -1e-3f && t <= 1 + 1e-3f && std::fabs(P[i].z + t * (P[i + 1].z - P[i].z) - p.z) < 0.05f;
        }
        EXPECT_TRUE(onEdge) << p;
        EXPECT_NEAR(p.y, 0.5f, 1e-4f);
    }

    GroundController::currentObstacleCount = 11;
    const size_t crates = engine::FindObjectsOfType<Obstacle>().size();
    g.SpawnObstacles();
    EXPECT_EQ(engine::FindObjectsOfType<Obstacle>().size(), crates);
    GroundController::currentObstacleCount = 10;
    g.SpawnObstacles();
    EXPECT_EQ(engine::FindObjectsOfType<Obstacle>().size(), crates + 1);
    EXPECT_EQ(GroundController::currentObstacleCount, 11);
}

// A sliver of a window spawns pursuers as a 1:4 screen would: the zone keeps its width and every
// pursuer a finite place (it used to shrink to a line, and far out to no place at all).
TEST_F(Play, ASliverOfAWindowSpawnsAsTheNarrowestScreen) {
    auto pursuer = gametest::MakePursuer();
    Load(Options(3, true, {pursuer}, {}));
    StartRun();
    GroundController& g = *GroundController::Instance();
    const int w = engine::Screen::width(), h = engine::Screen::height();
    const auto zoneFor = [&](int sw, int sh) {
        engine::Screen::Set(sw, sh);
        g.CalculateWorldPointScreenCorners();
        g.CalculateSpawnZone();
        return g.spawnZonePoints;
    };
    const auto narrowest = zoneFor(2048, 8192);
    const auto sliver = zoneFor(1, 16384);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(sliver[i].x, narrowest[i].x, 0.05f) << i;
        EXPECT_NEAR(sliver[i].z, narrowest[i].z, 0.05f) << i;
    }
    ScoreManager::Instance()->AddScore(500);
    g.maxEnemyInOneWave = 5;
    for (int wave = 0; wave < 4; ++wave) g.SpawnEnemies();
    auto spawned = engine::FindObjectsOfType<EnemyController>();
    EXPECT_FALSE(spawned.empty());
    for (EnemyController* e : spawned) {
        const Vector3 p = e->transform().position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z)) << p;
    }
    engine::Screen::Set(w, h);
}

TEST_F(Play, GroundTilesAndZoneKeepUpWithTheCar) {
    Load(Options(3, true));
    GroundController& g = *GroundController::Instance();
    ASSERT_EQ(g.groundList.size(), 9u);
    StartRun();
    const Vector3 zone0 = g.transform().position();
    Steps(0.05 * 50 + 2);
    // Drive straight ahead for 12 s: 300 units.
    Steps(12 * 50);
    const Vector3 p = car()->transform().position();
    EXPECT_GT(p.z, 290.0f);
    EXPECT_GT(g.transform().position().z, zone0.z + 100.0f);  // the zone jumped along
    EXPECT_NEAR(g.centerGroundPoint.z, p.z, 75.0f);
    for (int dz = -1; dz <= 1; ++dz) {
        bool covered = false;
        const Vector3 q = p + Vector3(0, 0, dz * 140.0f);
        for (auto& t : g.groundList) {
            const Vector3 c = t->transform().position();
            covered |= std::fabs(q.x - c.x) <= 75.01f && std::fabs(q.z - c.z) <= 75.01f;
        }
        EXPECT_TRUE(covered) << q;
    }
}

TEST_F(Play, ZoneKeepsItsOffsetFromANewlyCreatedCar) {
    Load(Options(3, true));
    GroundController& g = *GroundController::Instance();
    Steps(5);  // the scene start's call records the offset (after 0.05 s)
    const Vector3 recorded = g.transform().position() - car()->transform().position();
    EXPECT_EQ(g.currentOffset, recorded);
    // Wherever the zone has gone, the next car finds it put back at that offset.
    for (int next : {1, 2}) {
        g.transform().SetPosition(car()->transform().position() + Vector3(30.0f * next, 0, -40));
        CharacterEvents::ChangeCharacter().Raise(next);
        Steps(5);
        ASSERT_NE(car(), nullptr);
        const Vector3 d = g.transform().position() - car()->transform().position();
        EXPECT_NEAR((d - recorded).magnitude(), 0, 1e-3f) << next;
        EXPECT_EQ(g.currentOffset, d);
    }
}
