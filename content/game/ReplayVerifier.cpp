/*
 * Decides whether a recorded run really gives the score it claims, by playing it again.
 * VerifyReplay decodes the bytes, compares them with what the caller knows of the match, tests the
 * recorded clock, car and frames against this build's rules, and only then loads the game scene
 * and steps it frame by frame with the recorded times. The platform hooks tell it when the run
 * ends and with what score; that frame, the steering inputs read and the score must all agree with
 * the replay. Settings, input, hooks and screen size are changed on the calling thread and put
 * back when ThreadSetup is destroyed.
 */
#include "content/game/ReplayVerifier.h"

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <variant>

#include <fmt/format.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "content/Scenes.h"
#include "content/game/GameScenes.h"
#include "content/game/GameTemplates.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/store/SettingsStore.h"
#include "game/run/GameManager.h"
#include "game/run/PlatformLink.h"
#include "game/run/Replay.h"
#include "game/run/RunTape.h"
#include "game/shell/CharacterManager.h"

#ifdef __EMSCRIPTEN__
// emscripten's clock_gettime knows only the real-time and monotonic clocks, and clock() counts
// wall time: node's process.cpuUsage() is the one CPU clock there (microseconds, user + system).
EM_JS(double, NodeCpuSeconds, (), {
    if (typeof process === 'object' && process && typeof process.cpuUsage === 'function') {
        const u = process.cpuUsage();
        return (u.user + u.system) / 1e6;
    }
    return -1;
});
#endif

namespace content {

using namespace engine;

// Only the difference between two readings is of use. Under emscripten the figure covers the whole
// node process, elsewhere the calling thread alone, so both readings must come from the same
// thread. Empty when the target has no such clock.
std::optional<double> ThreadCpuSeconds() {
#ifdef __EMSCRIPTEN__
    const double s = NodeCpuSeconds();
    // NodeCpuSeconds answers -1 where there is no node process, as in a browser.
    if (s < 0) return std::nullopt;
    return s;
#else
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return std::nullopt;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
#endif
}

namespace {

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
    // A key stored under another type counts as absent: after SetFloat, GetInt on the same key
    // returns its default, while HasKey still says true.
    template <class T>
    std::optional<T> Find(std::string_view key) const {
        auto it = values_.find(std::string(key));
        if (it == values_.end()) return std::nullopt;
        if (const T* v = std::get_if<T>(&it->second)) return *v;
        return std::nullopt;
    }
    // TypeOf casts the variant's index to StoredType, so the order of the alternatives must follow
    // that enum. Setting a key again with another type replaces both its value and its type.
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

// Compares the bytes, not the values, because the steps are replayed exactly: a step that differs
// in its last bit would already lead to another run.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The first rule of this build the replay breaks ("" when none). Costs one pass over its frames.
std::string BrokenRule(const ::game::Replay& r, const ReplayCheck& check) {
    using Rules = RunRulesOfThisBuild;
    const auto& c = r.clock;
    if (!SameBits(c.fixedDeltaTime, Rules::PhysicsStep()))
        return fmt::format("the replay's physics step is {} s; this game steps {} s", c.fixedDeltaTime,
                           Rules::PhysicsStep());
    if (!SameBits(c.maximumDeltaTime, Rules::LargestFrameTime()))
        return fmt::format("the replay's largest frame time is {} s; this game's is {} s", c.maximumDeltaTime,
                           Rules::LargestFrameTime());
    const double latest = Rules::kLatestStartClock;
    // Written as a negated "all within range" so that a NaN, which fails each comparison, is
    // refused too. The accumulator is what earlier frames left over, hence at most one step; the
    // small negative allowance is for rounding.
    if (!(c.time <= latest && c.unscaledTime <= latest && c.fixedTime <= latest && c.realtime <= latest) ||
        !(c.fixedAccumulator >= -1e-6 && c.fixedAccumulator <= c.fixedDeltaTime))
        return fmt::format("the replay's start clock ({:.0f} s) is not one a device runs to", c.time);
    // The index is later stored as the chosen character, so it has to name one of this build's
    // cars before the scene loads.
    if (r.car < 0 || r.car >= Rules::Cars())
        return fmt::format("the replay's car {} does not exist; this game has {} cars", r.car, Rules::Cars());
    // Three sums over the frames: clock is real time with pauses, game is the time the simulation
    // advances, and window is real time since the last checkpoint.
    double clock = 0, game = 0, window = 0;
    const double fastest = Rules::kFastestFrameRate;
    for (size_t i = 0; i < r.frames.size(); ++i) {
        const ::game::ReplayFrame& f = r.frames[i];
        if (!Rules::TimeScaleUsed(f.timeScale))
            return fmt::format("frame {} has the time scale {}; this game runs at 1 (0 while paused)", i + 1,
                               f.timeScale);
        const int w = f.screenWidth, h = f.screenHeight;
        // The aspect is worked out before the height is tested, so a height of 0 is divided as 1
        // and then refused by the size limits.
        const double aspect = static_cast<double>(w) / std::max(1, h);
        if (w < Rules::kSmallestScreenSide || h < Rules::kSmallestScreenSide || w > Rules::kLargestScreenSide ||
            h > Rules::kLargestScreenSide || aspect < Rules::kNarrowestAspect || aspect > Rules::kWidestAspect)
            return fmt::format("frame {} has a screen of {}x{}, which no phone or window has", i + 1, w, h);
        clock += f.seconds;
        window += f.seconds;
        // Mirrors how a frame advances the game. With a largest frame time of 0.25 s, a frame of 1
        // s adds 1 to clock but 0.25 to game; while paused it adds 1 and 0.
        game += std::min(f.seconds, static_cast<double>(c.maximumDeltaTime)) * f.timeScale;
        // Position within the window, counted from 1. At the window's last frame, i + 2 - inWindow
        // is the number of its first: for 64 frames and i = 63 that is 1.
        const size_t inWindow = i % ::game::kCheckpointFrames + 1;
        if (inWindow == ::game::kCheckpointFrames || i + 1 == r.frames.size()) {
            // A device draws at most so many frames a second, measured over 64 of them (one frame
            // may follow a late one closely).
            if (inWindow == ::game::kCheckpointFrames && window < inWindow / fastest)
                return fmt::format("frames {} to {} last {:.3f} s: faster than a device draws ({:.0f} a second)",
                                   i + 2 - inWindow, i + 1, window, fastest);
            window = 0;
        }
    }
    if (game > check.limits.maxRunSeconds)
        return fmt::format("the run lasts {:.0f} s of game time; this tournament's longest run is {:.0f} s", game,
                           check.limits.maxRunSeconds);
    // Play cannot have taken longer than the time between entering the match and saving it, give
    // or take the allowance. Skipped when the caller does not know that time.
    if (check.secondsSinceEntry && clock > *check.secondsSinceEntry + check.clockAllowanceSeconds)
        return fmt::format("the replay's clock claims {:.0f} s of play; the match was entered {:.0f} s before its save",
                           clock, *check.secondsSinceEntry);
    return {};
}

// The physics steps the frames make, counted the way the runtime's accumulator does, up to `cap`.
int64_t CountPhysicsSteps(const ::game::Replay& r, int64_t cap) {
    // Counting costs far less than simulating, so a replay with too many steps is refused before a
    // scene is built. For a step of 0.25 s and an empty accumulator, three frames of 0.1 s reach
    // 0.3: one step, with 0.05 left over.
    const double step = r.clock.fixedDeltaTime;
    double acc = r.clock.fixedAccumulator;
    int64_t steps = 0;
    for (const auto& f : r.frames) {
        acc += std::min(f.seconds, static_cast<double>(r.clock.maximumDeltaTime)) * f.timeScale;
        // The tolerance lets a sum that rounding left a hair under a full step still count as one.
        while (acc >= step - 1e-9) {
            acc -= step;
            // Stops at cap + 1, which is enough for the caller to see that the cap was passed.
            if (++steps > cap) return steps;
        }
    }
    return steps;
}

// Undoes what a verification set on its thread, whichever way it ends.
struct ThreadSetup {
    // These initialisers run before the constructor's body and so hold the caller's screen, which
    // the destructor sets again.
    const int width = Screen::width(), height = Screen::height();
    const float dpi = Screen::dpi();
    ThreadSetup() {
        Prefs::Install(std::make_unique<MemorySettings>(), std::make_unique<MemorySecrets>());
        Input::Reset();
    }
    // Runs on early returns as well. In VerifyReplay the Runtime lives in an inner block, so the
    // scene is gone before the stores and hooks it used are taken away.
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

// Read from a fresh TimeState, so the rule is the engine's default and not whatever a running game
// has set.
float RunRulesOfThisBuild::PhysicsStep() {
    return TimeState{}.fixedDeltaTime;
}
float RunRulesOfThisBuild::LargestFrameTime() {
    return TimeState{}.maximumDeltaTime;
}
bool RunRulesOfThisBuild::TimeScaleUsed(float scale) {
    return scale == 1.0f || scale == 0.0f;
}
// carPaints has one entry per car of the collection, so its size is the number of cars.
int RunRulesOfThisBuild::Cars() {
    return static_cast<int>(game::Templates().carPaints.size());
}

// Checks run from cheap to costly and the first failure gives the message. The optional fields of
// the check (seed, secret, claimed score, seconds since entry) are compared only when the caller
// fills them.
ReplayVerdict VerifyReplay(std::string_view bytes, const ReplayCheck& check) {
    const auto wall0 = std::chrono::steady_clock::now();
    const auto cpuClock = check.limits.cpuClock;
    const std::optional<double> cpu0 = cpuClock ? cpuClock() : std::nullopt;
    const auto wallSpent = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    };
    // Without a CPU clock the CPU limit is kept on the wall clock, which never runs slower.
    const auto cpuSpent = [&] {
        // When the first reading failed there is nothing to subtract from, so the CPU clock is not
        // asked again and the wall time is used throughout.
        const std::optional<double> now = cpu0 ? cpuClock() : std::nullopt;
        return now ? *now - *cpu0 : wallSpent();
    };
    // Whatever the run repeats every frame is logged once by this check.
    Log::OncePerLine once;
    ReplayVerdict v;
    // Returns a copy of the verdict as filled so far: a refusal keeps the digest, step count and
    // frame count that were already known.
    const auto refuse = [&](std::string message) {
        v.verified = false;
        v.message = std::move(message);
        v.cpuSeconds = cpuSpent();
        return v;
    };

    ::game::ReplayLimits decodeLimits;
    // No more frames than the longest run drawn at the fastest rate a device draws (pauses count).
    decodeLimits.maxFrames = std::min<int64_t>(
        check.limits.maxFrames,
        static_cast<int64_t>(check.limits.maxRunSeconds * RunRulesOfThisBuild::kFastestFrameRate) + 1);
    auto decoded = ::game::DecodeReplay(bytes, decodeLimits);
    if (!decoded.replay) return refuse(decoded.error);
    auto replay = std::make_shared<::game::Replay>(std::move(*decoded.replay));
    // Taken before the other checks, so a replay refused by one of them still carries its digest.
    v.runDigest = ::game::ReplayInputsDigest(*replay);
    // Another simulation version may play the same inputs differently, so comparing its outcome
    // would prove nothing.
    if (replay->simulationVersion != ::game::kSimulationVersion)
        return refuse(::game::SimulationVersionMismatch(replay->simulationVersion));
    if (check.seed && replay->seed != *check.seed)
        return refuse(fmt::format("the replay is of the seed {}; this match's seed is {}", replay->seed, *check.seed));
    if (check.secret && replay->secret != *check.secret) return refuse("the replay belongs to another match");
    if (check.claimedScore && replay->score != *check.claimedScore)
        return refuse(fmt::format("the replay is of a run that scored {}; the save claims {}", replay->score,
                                  *check.claimedScore));
    if (std::string broken = BrokenRule(*replay, check); !broken.empty()) return refuse(std::move(broken));
    // The longest run in this build's steps, and a few for the accumulator's rounding.
    const int64_t stepBudget =
        static_cast<int64_t>(std::ceil(check.limits.maxRunSeconds / RunRulesOfThisBuild::PhysicsStep())) + 16;
    // The budget is the longest run divided by the step, rounded up, plus 16: for 100 s and a step
    // of 0.25 s that is 416, and a count of 417 is refused.
    v.physicsSteps = CountPhysicsSteps(*replay, stepBudget);
    if (v.physicsSteps > stepBudget)
        return refuse(fmt::format("the replay's frames make more than {} physics steps", stepBudget));

    RegisterScenes();
    // Has to come before the car is stored below: from here on Prefs is the in-memory pair, so the
    // write does not reach the caller's own settings.
    ThreadSetup setup;
    Prefs::Settings().SetInt(::game::CharacterManager::CURRENT_CHARACTER_KEY, replay->car);
    ::game::GameManager::isRestart = true;  // a match's run starts at once
    ::game::GameManager::SetGameCount(0);

    // The run as a match: its end reports the score through the platform's hook.
    std::optional<int64_t> reported;
    // The index, from 0, of the frame whose step reported the score; -1 until then.
    int64_t reportedAt = -1;
    int64_t frame = 0;
    ::game::PlatformLink::Hooks hooks;
    hooks.takeOpenRequest = [] { return false; };
    hooks.requestOpen = [] {};
    hooks.openPlatform = [] {};
    // The hooks hold references to reported, reportedAt and frame, so these must outlive the
    // Runtime that calls them. That is why they are declared outside its block.
    hooks.inPlatformMatch = [&] { return !reported; };
    hooks.matchOver = [&](int score, const std::string&) {
        // Only the first report counts; a later one cannot change the score or the frame.
        if (!reported) reported = score, reportedAt = frame;
    };
    hooks.setOffline = [] {};
    ::game::PlatformLink::SetHooks(std::move(hooks));
    ::game::RunTape::PlayNextRun(replay);

    const ::game::ReplayFrame& first = replay->frames.front();
    // Set before the scene loads, so code that reads the screen while the scene is built sees the
    // size of the first recorded frame.
    Screen::Set(first.screenWidth, first.screenHeight);
    std::string fault;
    // The counter may already stand above zero from earlier work, so the loop looks for a change
    // from this value, not for zero.
    const int64_t nonFinite0 = NonFiniteRefusals();
    {
        // Only the simulation: no look-only objects, no visual or sound work (the run's outcome is
        // the same as with them).
        RuntimeOptions options;
        // With a fed clock each step lasts exactly the seconds handed over before it, however fast
        // this machine runs.
        options.clock = ClockKind::Fed;
        options.simulationOnly = true;
        Runtime rt(options);
        TimeState& time = rt.time();
        // The clock is put where the recorded run began before the scene loads, so that timers
        // started during loading begin from the same values. The accumulator decides in which
        // frame each physics step falls and is restored with it.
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
            // Scale, frame length and screen belong to the coming step and must be set before Step
            // is called.
            time.timeScale = f.timeScale;
            rt.SetNextFrameSeconds(f.seconds);
            rt.Step();
            // Leaves the loop without a text of its own; the tape's fault is fetched after it.
            if (!::game::RunTape::PlaybackFault().empty()) break;
            // No state may become non-finite: the run is refused at the first such value.
            const ::game::GameManager* gm = ::game::GameManager::Instance();
            // With no manager or car the position is taken as zero, which passes the test, leaving
            // only the refusal counter to judge the frame.
            const GameObject* car = gm ? gm->PlayerObject() : nullptr;
            const Vector3 at = car ? car->transform().position() : Vector3::zero();
            if (NonFiniteRefusals() != nonFinite0 || !std::isfinite(at.x) || !std::isfinite(at.y) ||
                !std::isfinite(at.z)) {
                fault = fmt::format("the run's state became non-finite at frame {} of {}", frame + 1, frames);
                break;
            }
            // Limits are looked at between frames; a step under way is not interrupted, so the
            // time spent can pass the limit by about one frame.
            const double cpu = cpuSpent();
            if (cpu > check.limits.maxCpuSeconds) {
                fault = cpu0 ? fmt::format("the check stopped at frame {} of {} after {:.2f} s of CPU time (the limit)",
                                           frame + 1, frames, cpu)
                             : fmt::format("the check stopped at frame {} of {} after {:.2f} s, the CPU time limit "
                                           "taken on the wall clock (this target has no CPU clock)",
                                           frame + 1, frames, cpu);
                break;
            }
            if (wallSpent() > check.limits.maxWallSeconds) {
                fault = fmt::format("the check stopped at frame {} of {} after {:.0f} s (the limit)", frame + 1,
                                    frames, check.limits.maxWallSeconds);
                break;
            }
        }
        // Counts the frames played through. A score reported at index 99 leaves 100 here, while a
        // break at index 99 leaves 99, although its message speaks of frame 100.
        v.frames = frame;
        // From here the first fault found stands, since each later test runs only while the text
        // is empty.
        if (fault.empty()) fault = ::game::RunTape::PlaybackFault();
        const int64_t reads = ::game::RunTape::SteeringReads();
        if (fault.empty() && !reported)
            fault = fmt::format("the run goes on after the replay's {} frames: the match does not end there", frames);
        // The run must end on the replay's last frame: with 500 frames reportedAt has to be 499,
        // and 450 is refused as ending at frame 451.
        if (fault.empty() && reportedAt != frames - 1)
            fault = fmt::format("the run ends at frame {}, the replay runs to frame {}", reportedAt + 1, frames);
        // Left-over inputs mean that the simulation took another course than the recorded one,
        // even if the score should match.
        if (fault.empty() && reads != static_cast<int64_t>(replay->steering.size()))
            fault = fmt::format("the run read {} of the replay's {} steering inputs", reads, replay->steering.size());
        ::game::RunTape::Stop();
    }
    if (!fault.empty()) return refuse(fault);
    // Holds a value here, because a run that reported nothing has been given a fault and refused
    // above.
    v.score = *reported;
    if (v.score != replay->score)
        return refuse(fmt::format("the run scores {}; the replay claims {}", v.score, replay->score));
    v.verified = true;
    v.message = "verified";
    v.cpuSeconds = cpuSpent();
    return v;
}

}  // namespace content
