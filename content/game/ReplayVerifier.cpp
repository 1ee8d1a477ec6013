#include "content/game/ReplayVerifier.h"

#include <time.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <variant>

#include <fmt/format.h>

#include "content/Scenes.h"
#include "content/game/GameScenes.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/store/SettingsStore.h"
#include "game/run/GameManager.h"
#include "game/run/PlatformLink.h"
#include "game/run/Replay.h"
#include "game/run/RunTape.h"
#include "game/shell/CharacterManager.h"

namespace content {

using namespace engine;

namespace {

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A verification keeps nothing: the run's settings live in memory for its length.
class MemorySettings final : public SettingsStore {
  public:
    int GetInt(std::string_view key, int d) const override { return TryGetInt(key).value_or(d); }
    float GetFloat(std::string_view key, float d) const override { return TryGetFloat(key).value_or(d); }
    std::string GetString(std::string_view key, std::string_view d) const override {
        return TryGetString(key).value_or(std::string(d));
    }
    std::optional<int> TryGetInt(std::string_view key) const override { return Find<int>(key); }
    std::optional<float> TryGetFloat(std::string_view key) const override { return Find<float>(key); }
    std::optional<std::string> TryGetString(std::string_view key) const override { return Find<std::string>(key); }
    void SetInt(std::string_view key, int v) override { values_[std::string(key)] = v; }
    void SetFloat(std::string_view key, float v) override { values_[std::string(key)] = v; }
    void SetString(std::string_view key, std::string_view v) override { values_[std::string(key)] = std::string(v); }
    void DeleteKey(std::string_view key) override { values_.erase(std::string(key)); }
    void DeleteAll() override { values_.clear(); }
    void Save() override {}
    const std::filesystem::path& Path() const override { return path_; }
    bool HasKey(std::string_view key) const override { return values_.count(std::string(key)) != 0; }
    std::optional<StoredType> TypeOf(std::string_view key) const override {
        auto it = values_.find(std::string(key));
        if (it == values_.end()) return std::nullopt;
        return static_cast<StoredType>(it->second.index());  // int, float, string in that order
    }

  private:
    template <class T>
    std::optional<T> Find(std::string_view key) const {
        auto it = values_.find(std::string(key));
        if (it == values_.end()) return std::nullopt;
        if (const T* v = std::get_if<T>(&it->second)) return *v;
        return std::nullopt;
    }
    std::map<std::string, std::variant<int, float, std::string>> values_;
    std::filesystem::path path_;
};

class MemorySecrets final : public ProtectedStore {
  public:
    std::string Get(std::string_view key, std::string_view d) const override {
        auto it = values_.find(std::string(key));
        return it == values_.end() ? std::string(d) : it->second;
    }
    bool Has(std::string_view key) const override { return values_.count(std::string(key)) != 0; }
    void Set(std::string_view key, std::string_view v) override { values_[std::string(key)] = std::string(v); }
    void Delete(std::string_view key) override { values_.erase(std::string(key)); }

  private:
    std::map<std::string, std::string> values_;
};

// The physics steps the frames make, counted the way the runtime's accumulator does, up to `cap`.
int64_t CountPhysicsSteps(const ::game::Replay& r, int64_t cap) {
    const double step = r.clock.fixedDeltaTime;
    double acc = r.clock.fixedAccumulator;
    int64_t steps = 0;
    for (const auto& f : r.frames) {
        acc += std::min(f.seconds, static_cast<double>(r.clock.maximumDeltaTime)) * f.timeScale;
        while (acc >= step - 1e-9) {
            acc -= step;
            if (++steps > cap) return steps;
        }
    }
    return steps;
}

// Undoes what a verification set on its thread, whichever way it ends.
struct ThreadSetup {
    const int width = Screen::width(), height = Screen::height();
    const float dpi = Screen::dpi();
    ThreadSetup() {
        Prefs::Install(std::make_unique<MemorySettings>(), std::make_unique<MemorySecrets>());
        Input::Reset();
    }
    ~ThreadSetup() {
        ::game::RunTape::Stop();
        ::game::PlatformLink::SetHooks({});  // this thread's own defaults
        ::game::GameManager::isRestart = false;
        Input::Reset();
        Prefs::Reset();
        Screen::Set(width, height, dpi);
    }
};

}  // namespace

ReplayVerdict VerifyReplay(std::string_view bytes, const ReplayCheck& check) {
    const double cpu0 = ThreadCpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    ReplayVerdict v;
    const auto refuse = [&](std::string message) {
        v.verified = false;
        v.message = std::move(message);
        v.cpuSeconds = ThreadCpuSeconds() - cpu0;
        return v;
    };

    ::game::ReplayLimits decodeLimits;
    decodeLimits.maxFrames = check.limits.maxFrames;
    auto decoded = ::game::DecodeReplay(bytes, decodeLimits);
    if (!decoded.replay) return refuse(decoded.error);
    auto replay = std::make_shared<::game::Replay>(std::move(*decoded.replay));
    if (replay->simulationVersion != ::game::kSimulationVersion)
        return refuse(::game::SimulationVersionMismatch(replay->simulationVersion));
    if (check.seed && replay->seed != *check.seed)
        return refuse(fmt::format("the replay is of the seed {}; this match's seed is {}", replay->seed, *check.seed));
    if (check.claimedScore && replay->score != *check.claimedScore)
        return refuse(fmt::format("the replay is of a run that scored {}; the save claims {}", replay->score,
                                  *check.claimedScore));
    v.physicsSteps = CountPhysicsSteps(*replay, check.limits.maxPhysicsSteps);
    if (v.physicsSteps > check.limits.maxPhysicsSteps)
        return refuse(fmt::format("the replay's frames make more than {} physics steps", check.limits.maxPhysicsSteps));

    RegisterScenes();
    ThreadSetup setup;
    Prefs::Settings().SetInt(::game::CharacterManager::CURRENT_CHARACTER_KEY, replay->car);
    ::game::GameManager::isRestart = true;  // a match's run starts at once
    ::game::GameManager::SetGameCount(0);

    // The run as a match: its end reports the score through the platform's hook.
    std::optional<int64_t> reported;
    int64_t reportedAt = -1;
    int64_t frame = 0;
    ::game::PlatformLink::Hooks hooks;
    hooks.takeOpenRequest = [] { return false; };
    hooks.requestOpen = [] {};
    hooks.openPlatform = [] {};
    hooks.inPlatformMatch = [&] { return !reported; };
    hooks.matchOver = [&](int score, const std::string&) {
        if (!reported) reported = score, reportedAt = frame;
    };
    hooks.setOffline = [] {};
    ::game::PlatformLink::SetHooks(std::move(hooks));
    ::game::RunTape::PlayNextRun(replay);

    const ::game::ReplayFrame& first = replay->frames.front();
    Screen::Set(first.screenWidth, first.screenHeight);
    std::string fault;
    {
        // Only the simulation: no look-only objects, no visual or sound work (the run's outcome is
        // the same as with them).
        RuntimeOptions options;
        options.clock = ClockKind::Fed;
        options.simulationOnly = true;
        Runtime rt(options);
        TimeState& time = rt.time();
        time.time = replay->clock.time;
        time.unscaledTime = replay->clock.unscaledTime;
        time.fixedTime = replay->clock.fixedTime;
        time.realtime = replay->clock.realtime;
        time.fixedDeltaTime = replay->clock.fixedDeltaTime;
        time.maximumDeltaTime = replay->clock.maximumDeltaTime;
        time.frameCount = replay->clock.firstFrame;
        time.targetFrameRate = replay->clock.targetFrameRate;
        rt.SetFixedAccumulator(replay->clock.fixedAccumulator);
        if (!rt.LoadSceneNow(game::kMainScene)) return refuse("the game scene is missing from this build");
        const int64_t frames = static_cast<int64_t>(replay->frames.size());
        for (frame = 0; frame < frames && !reported; ++frame) {
            const ::game::ReplayFrame& f = replay->frames[static_cast<size_t>(frame)];
            if (f.screenWidth != Screen::width() || f.screenHeight != Screen::height())
                Screen::Set(f.screenWidth, f.screenHeight);
            time.timeScale = f.timeScale;
            rt.SetNextFrameSeconds(f.seconds);
            rt.Step();
            if (!::game::RunTape::PlaybackFault().empty()) break;
            const double cpu = ThreadCpuSeconds() - cpu0;
            if (cpu > check.limits.maxCpuSeconds) {
                fault = fmt::format("the check stopped at frame {} of {} after {:.2f} s of CPU time (the limit)",
                                    frame + 1, frames, cpu);
                break;
            }
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count() >
                check.limits.maxWallSeconds) {
                fault = fmt::format("the check stopped at frame {} of {} after {:.0f} s (the limit)", frame + 1,
                                    frames, check.limits.maxWallSeconds);
                break;
            }
        }
        v.frames = frame;
        if (fault.empty()) fault = ::game::RunTape::PlaybackFault();
        const int64_t reads = ::game::RunTape::SteeringReads();
        if (fault.empty() && !reported)
            fault = fmt::format("the run goes on after the replay's {} frames: the match does not end there", frames);
        if (fault.empty() && reportedAt != frames - 1)
            fault = fmt::format("the run ends at frame {}, the replay runs to frame {}", reportedAt + 1, frames);
        if (fault.empty() && reads != static_cast<int64_t>(replay->steering.size()))
            fault = fmt::format("the run read {} of the replay's {} steering inputs", reads, replay->steering.size());
        ::game::RunTape::Stop();
    }
    if (!fault.empty()) return refuse(fault);
    v.score = *reported;
    if (v.score != replay->score)
        return refuse(fmt::format("the run scores {}; the replay claims {}", v.score, replay->score));
    v.verified = true;
    v.message = "verified";
    v.cpuSeconds = ThreadCpuSeconds() - cpu0;
    return v;
}

}  // namespace content
