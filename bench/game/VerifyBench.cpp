// What a server pays to check one run: a fresh headless runtime loads "Main" and plays 3 minutes of
// simulated time with a fixed input stream, on the virtual clock. The stream is the bot's: it is
// recorded once, by a bot run of the same length and seed, as the pointer state after each of the
// bot's call-backs, and played back in the bot's place, so the bot's own planning is not measured.
//
//   verify_bench [--benchmark_...]     the benchmark (CPU time per run and per physics step)
//   VERIFY_BENCH_SECONDS=S             simulated seconds per run (180)
//   VERIFY_BENCH_SEED=N                the run's seed (7)
//   VERIFY_BENCH_VISUALS=1             run with the visuals and sound (the runtime as the game has
//                                      it, without a window) instead of simulation only
//
// Before measuring, it checks that the played-back run reproduces the bot's run (the same score,
// the same steps, the same car track) and says whether the car lasted the whole run.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/Scenes.h"
#include "content/game/Autoplay.h"
#include "content/game/GameScenes.h"
#include "content/game/GameTuning.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/store/SettingsStore.h"
#include "game/run/GameManager.h"
#include "game/run/ScoreManager.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

struct PointerState {
    Vector2 at;
    bool down;
};

// Writes the pointer state after each of the bot's call-backs (it is made right after the bot, so
// its call-backs follow the bot's in every loop).
class TapeRecorder : public ComponentT<TapeRecorder> {
  public:
    std::vector<PointerState>* tape = nullptr;

  protected:
    void FixedUpdate() override { Note(); }
    void Update() override { Note(); }

  private:
    void Note() {
        const Vector3 m = Input::mousePosition();
        tape->push_back({{m.x, m.y}, Input::GetMouseButton(0)});
    }
};

// Plays a tape back in the bot's place: the same state at the same call-back.
class TapePlayer : public ComponentT<TapePlayer> {
  public:
    const std::vector<PointerState>* tape = nullptr;
    size_t next = 0;

  protected:
    void FixedUpdate() override { Play(); }
    void Update() override { Play(); }

  private:
    void Play() {
        if (next >= tape->size()) return;
        const PointerState& s = (*tape)[next++];
        Input::SimulatePointer(s.at, s.down);
    }
};

// The car's position after every physics step, folded into one number.
class Track : public ComponentT<Track> {
  public:
    uint64_t hash = 1469598103934665603ull;
    int64_t steps = 0;

  protected:
    void FixedUpdate() override {
        auto* gm = ::game::GameManager::Instance();
        GameObject* car = gm ? gm->PlayerObject() : nullptr;
        if (!car || gm->State() != ::game::GameState::Playing) return;
        ++steps;
        const Vector3 p = car->transform().position();
        const auto* b = reinterpret_cast<const unsigned char*>(&p);
        for (size_t i = 0; i < sizeof p; ++i) hash = (hash ^ b[i]) * 1099511628211ull;
    }
};

struct Outcome {
    int score = 0;
    int64_t steps = 0;
    uint64_t track = 0;
    bool wrecked = false;
    double cpuSeconds = 0;
};

double ThreadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

fs::path Scratch() {
    return fs::temp_directory_path() / ("vanto-verify-bench-" + std::to_string(getpid()));
}

// One run as the headless autoplay plays it (fresh store, input, generator and runtime), driven by
// the bot (recording into `record`) or by `play`.
Outcome PlayRun(int seed, double seconds, std::vector<PointerState>* record,
                const std::vector<PointerState>* play) {
    fs::remove_all(Scratch());
    fs::create_directories(Scratch());
    Prefs::Install(SettingsStore::Open(Scratch() / "settings.db"), ProtectedStore::Open(Scratch() / "secure"));
    Input::Reset();
    ::game::GameManager::isRestart = true;
    ::game::GameManager::SetGameCount(0);
    Random::InitState(seed);
    Outcome out;
    const double cpu0 = ThreadCpu();
    {
        const char* v = std::getenv("VERIFY_BENCH_VISUALS");
        const bool visuals = v && std::string(v) == "1";
        RuntimeOptions options;
        options.simulationOnly = !visuals;
        Runtime rt(options);
        rt.AddSystem(std::make_shared<InputSystem>());
        if (visuals) {
            AudioSystemOptions audio;
            audio.openDevice = false;
            rt.AddSystem(AudioSystem::Create(audio));
        }
        rt.LoadSceneNow(content::game::kMainScene);
        if (record) {
            auto& bot = GameObject::Create("AutoplayBot").AddComponent<content::game::AutoplayBot>();
            bot.seed = static_cast<uint32_t>(seed) * 2654435761u + 1u;
            GameObject::Create("Recorder").AddComponent<TapeRecorder>().tape = record;
        } else {
            GameObject::Create("AutoplayBot").AddComponent<TapePlayer>().tape = play;
        }
        auto& track = GameObject::Create("Track").AddComponent<Track>();
        while (Time::timeAsDouble() < seconds) {
            rt.Step();
            auto* gm = ::game::GameManager::Instance();
            if (track.steps > 0 && gm && gm->State() != ::game::GameState::Playing) {
                out.wrecked = true;
                break;
            }
        }
        out.score = ::game::ScoreManager::Instance() ? ::game::ScoreManager::Instance()->Score() : 0;
        out.steps = track.steps;
        out.track = track.hash;
    }
    out.cpuSeconds = ThreadCpu() - cpu0;
    Input::Reset();
    Prefs::Reset();
    return out;
}

double EnvOr(const char* name, double fallback) {
    const char* s = std::getenv(name);
    return s ? std::atof(s) : fallback;
}

std::vector<PointerState>& TheTape() {
    static std::vector<PointerState> tape;
    return tape;
}

void BM_VerifyRun(benchmark::State& state) {
    const double seconds = EnvOr("VERIFY_BENCH_SECONDS", 180);
    const int seed = static_cast<int>(EnvOr("VERIFY_BENCH_SEED", 7));
    double cpu = 0;
    int64_t steps = 0, runs = 0;
    for (auto _ : state) {
        const Outcome o = PlayRun(seed, seconds, nullptr, &TheTape());
        state.SetIterationTime(o.cpuSeconds);
        cpu += o.cpuSeconds;
        steps += o.steps;
        ++runs;
    }
    state.counters["ms_per_run"] = runs ? cpu * 1e3 / static_cast<double>(runs) : 0;
    state.counters["us_per_step"] = steps ? cpu * 1e6 / static_cast<double>(steps) : 0;
    state.counters["steps"] = runs ? static_cast<double>(steps) / static_cast<double>(runs) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    Log::SetMinLevel(LogLevel::Warning);
    content::RegisterScenes();
    content::Tuning() = {};
    const double seconds = EnvOr("VERIFY_BENCH_SECONDS", 180);
    const int seed = static_cast<int>(EnvOr("VERIFY_BENCH_SEED", 7));
    const Outcome bot = PlayRun(seed, seconds, &TheTape(), nullptr);
    const Outcome played = PlayRun(seed, seconds, nullptr, &TheTape());
    std::printf("bot run:    score %d steps %lld track %016llx %s (%.1f ms CPU with the bot)\n", bot.score,
                static_cast<long long>(bot.steps), static_cast<unsigned long long>(bot.track),
                bot.wrecked ? "wrecked" : "lasted", bot.cpuSeconds * 1e3);
    std::printf("played run: score %d steps %lld track %016llx %s\n", played.score,
                static_cast<long long>(played.steps), static_cast<unsigned long long>(played.track),
                played.wrecked ? "wrecked" : "lasted");
    if (bot.score != played.score || bot.steps != played.steps || bot.track != played.track) {
        std::fprintf(stderr, "verify_bench: the played-back run differs from the bot's run\n");
        return 1;
    }
    benchmark::RegisterBenchmark("BM_VerifyRun", BM_VerifyRun)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(EnvOr("VERIFY_BENCH_MIN_TIME", 3));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Scratch());
    return 0;
}
