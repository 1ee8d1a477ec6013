// A headless run of "Main" on the virtual clock: physics steps per second of CPU and peak memory,
// at the default tuning and with 200 pursuers on the road. The car cannot be wrecked here, so
// every measured step is a step of a run in progress.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "content/Scenes.h"
#include "content/game/Autoplay.h"
#include "content/game/GameScenes.h"
#include "content/game/GameTuning.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/store/SettingsStore.h"
#include "game/run/CoinManager.h"
#include "game/run/GameManager.h"
#include "game/run/GroundController.h"
#include "game/run/PlayerController.h"
#include "game/run/ScoreManager.h"

namespace {

namespace fs = std::filesystem;

// GAME_BENCH_TRACE=N: after the road is full, plays N more frames and prints a digest of every
// object's pose, the score and the coins. Two builds that behave the same print the same line.
// The second digest ("play") leaves out how the coins look (their height and turn, and what sits
// below them) and keeps where they are on the road, so that it stays the same across a change to
// the coins' looks alone.
void PrintTrace(engine::Runtime& rt, int frames) {
    rt.RunFrames(frames);
    struct Fnv {
        uint64_t h = 1469598103934665603ull;
        void mix(const void* p, size_t n) {
            for (size_t i = 0; i < n; ++i)
                h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
        }
    } all, play;
    long objects = 0;
    engine::ForEachGameObject(
        [&](engine::GameObject& go) {
            ++objects;
            const engine::Vector3 p = go.transform().position();
            const engine::Quaternion q = go.transform().rotation();
            all.mix(go.name.data(), go.name.size());
            all.mix(&p, sizeof p);
            all.mix(&q, sizeof q);
            bool inCoin = false;
            for (const engine::Transform* t = go.transform().parent(); t && !inCoin; t = t->parent())
                inCoin = t->gameObject().CompareTag("Coin");
            if (inCoin) return;
            play.mix(go.name.data(), go.name.size());
            if (go.CompareTag("Coin")) {
                play.mix(&p.x, sizeof p.x);
                play.mix(&p.z, sizeof p.z);
            } else {
                play.mix(&p, sizeof p);
                play.mix(&q, sizeof q);
            }
        },
        true);
    std::printf("trace: steps %.0f objects %ld score %d coins %d digest %016llx play %016llx\n",
                engine::Time::fixedTime() / 0.02, objects, game::ScoreManager::Instance()->Score(),
                game::CoinManager::Instance() ? game::CoinManager::Instance()->Coins() : -1,
                static_cast<unsigned long long>(all.h), static_cast<unsigned long long>(play.h));
}

void RunBench(benchmark::State& state, int pursuers) {
    engine::Log::SetMinLevel(engine::LogLevel::Warning);  // no near-miss lines
    content::RegisterScenes();
    content::Tuning() = {};
    if (pursuers > 6) {
        content::Tuning().maxEnemySpawn = pursuers;
        content::Tuning().maxEnemyInOneWave = pursuers;
        content::Tuning().increasingDiffValue = 10.99f;  // log base 1.01: the cap is reached at once
        content::Tuning().spawnDelayTime = 0.5f;
    }
    const fs::path scratch = fs::temp_directory_path() / ("vanto-bench-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    engine::Prefs::Install(engine::SettingsStore::Open(scratch / "settings.db"),
                           engine::ProtectedStore::Open(scratch / "secure"));
    engine::Random::InitState(42);
    game::GameManager::isRestart = true;
    {
        engine::Runtime rt;
        rt.AddSystem(std::make_shared<engine::InputSystem>());
        rt.LoadSceneNow(content::game::kMainScene);
        engine::GameObject::Create("Bot").AddComponent<content::game::AutoplayBot>();
        rt.RunUntil([] { return game::GameManager::Instance()->State() == game::GameState::Playing; }, 10);
        rt.RunFrames(3);  // the car has started
        if (std::getenv("GAME_BENCH_NO_BOUNDARY"))
            if (auto* b = engine::FindGameObject("Boundary")) b->SetActive(false);
        if (std::getenv("GAME_BENCH_NO_NEARMISS"))
            if (auto* b = engine::FindGameObject("NearMiss")) b->SetActive(false);
        auto* car = game::GameManager::Instance()->PlayerObject()->GetComponent<game::PlayerController>();
        car->currentHealth = 1 << 30;
        car->detonateCount = 1 << 30;
        game::ScoreManager::Instance()->AddScore(pursuers > 6 ? 100000 : 300);
        rt.RunFrames(300);  // fill the road
        if (const char* frames = std::getenv("GAME_BENCH_TRACE")) PrintTrace(rt, std::atoi(frames));
        const double fixed0 = engine::Time::fixedTime();
        long alive = 0, frames = 0;
        for (auto _ : state) {
            rt.Step();
            alive += game::GroundController::currentEnemiesCount;
            ++frames;
        }
        const double steps = (engine::Time::fixedTime() - fixed0) / 0.02;
        state.counters["steps_per_s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
        state.counters["pursuers"] = frames ? static_cast<double>(alive) / frames : 0;
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
    }
    game::GameManager::isRestart = false;
    engine::Prefs::Reset();
    fs::remove_all(scratch);
}

void BM_RunDefaultTuning(benchmark::State& state) {
    RunBench(state, 6);
}
void BM_Run200Pursuers(benchmark::State& state) {
    RunBench(state, 200);
}

}  // namespace

// GAME_BENCH_MIN_TIME (seconds) lengthens the measured part, e.g. for a profiler.
static double MinTime() {
    const char* s = std::getenv("GAME_BENCH_MIN_TIME");
    return s ? std::atof(s) : 2.0;
}

BENCHMARK(BM_RunDefaultTuning)->Unit(benchmark::kMicrosecond)->MinTime(MinTime());
BENCHMARK(BM_Run200Pursuers)->Unit(benchmark::kMicrosecond)->MinTime(MinTime());
BENCHMARK_MAIN();
