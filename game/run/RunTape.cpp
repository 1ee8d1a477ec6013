/*
 * Records what a run reads from outside into a Replay, or feeds a recorded run's steering and
 * revivals back in, through one Tape per thread. A request only arms the tape; SceneStarting uses
 * it up, seeds the generator and adds the frame system to the runtime. From then on BeginFrame
 * handles the frame's inputs, Steering handles each read, and EndFrame stores or compares digests.
 * FinishRecording encodes the result for TakeFinished, while a playback leaves its first departure
 * from the recording in PlaybackFault.
 */
#include "game/run/RunTape.h"

#include <cstring>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "game/run/CoinManager.h"
#include "game/run/GameManager.h"
#include "game/run/RunRules.h"
#include "game/run/ScoreManager.h"
#include "game/shell/CharacterManager.h"
#include "game/shell/RevivalUIController.h"

namespace game {

namespace {

enum class Mode { Off, Recording, Playing };

// Notes every frame of the run: the clock and the screen while recording, the checkpoints in
// both directions.
class TapeSystem : public engine::EngineSystem {
  public:
    void BeginFrame() override;
    void EndFrame() override;
};

struct Tape {
    // armed is the request for the next scene and mode is what runs now, so arming does not by
    // itself change the current mode.
    Mode armed = Mode::Off, mode = Mode::Off;
    int armedSeed = 0;
    std::string armedSecret;
    std::shared_ptr<const Replay> playback;
    Replay recording;
    std::string finished;
    std::shared_ptr<TapeSystem> system;
    engine::Runtime* runtime = nullptr;
    size_t frame = 0;       // frames of the run so far
    size_t read = 0;        // steering reads so far
    // Holds the first fault only; later ones do not replace it, and SceneStarting clears it.
    std::string fault;
};

Tape& T() {
    thread_local Tape t;  // per thread, like the runtime
    return t;
}

// A 32-bit FNV-1a step for each byte. Passing h from call to call chains the fields, so their
// order, widths and byte order are part of the digest; changing any of them breaks the match with
// recorded checkpoints.
uint32_t Mix(uint32_t h, const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 16777619u;
    return h;
}

void Detach() {
    Tape& t = T();
    // The stored runtime pointer is used only if it is still the current runtime, since it may
    // have outlived its object. The system is removed before the reset because removal needs its
    // address.
    if (t.system && t.runtime && engine::Runtime::TryCurrent() == t.runtime) t.runtime->RemoveSystem(t.system.get());
    t.system.reset();
    t.runtime = nullptr;
    t.mode = Mode::Off;
}

// The steering the player gives now: the half of the screen held, as the car turns by it.
int LiveSteering() {
    if (!engine::Input::GetMouseButton(0)) return 0;
    const engine::Vector3 mouse = engine::Input::mousePosition();
    // A press on an ad over the game belongs to the ad.
    if (engine::ui::Canvas::PointerTakenFromScene({mouse.x, mouse.y})) return 0;
    // Without a main camera the pointer's share of the screen width stands in for the viewport:
    // 300 of 400 pixels is 0.75, which steers right.
    float x;
    if (engine::Camera* cam = engine::Camera::main())
        x = cam->ScreenToViewportPoint(mouse).x;
    else
        x = mouse.x / static_cast<float>(engine::Screen::width());
    return rules::TurnDirectionFor(x);
}

void TapeSystem::BeginFrame() {
    Tape& t = T();
    engine::Runtime* rt = engine::Runtime::TryCurrent();
    if (!rt) return;
    if (t.mode == Mode::Recording) {
        const engine::TimeState& time = rt->time();
        ReplayFrame f;
        f.seconds = time.frameSeconds;
        f.timeScale = time.frameTimeScale;
        f.screenWidth = engine::Screen::width();
        f.screenHeight = engine::Screen::height();
        // Added at the start of the frame, so that RevivalTaken finds the current frame at the
        // back of the list.
        t.recording.frames.push_back(f);
    } else if (t.mode == Mode::Playing && t.playback && t.frame < t.playback->frames.size()) {
        // The offer was taken in this frame: take it the same way (the balance is the recorded
        // player's, not this store's, so it is made to cover the price).
        if (t.playback->frames[t.frame].revival)
            if (RevivalUIController* offer = RevivalUIController::Instance()) {
                // With a price of 100 and 30 coins, 70 are added before the offer is taken.
                if (CoinManager* coins = CoinManager::Instance(); coins && coins->Coins() < offer->revivalPrice)
                    coins->AddCoins(offer->revivalPrice - coins->Coins());
                offer->Continue();
            }
    }
}

void TapeSystem::EndFrame() {
    Tape& t = T();
    engine::Runtime* rt = engine::Runtime::TryCurrent();
    if (!rt || t.mode == Mode::Off) return;
    // Until this line t.frame is the index of the current frame, as BeginFrame uses it; after it,
    // the number of frames done.
    ++t.frame;
    if (t.frame % kCheckpointFrames != 0) return;
    const ReplayCheckpoint now{RunTape::ClockDigest(rt->time()), RunTape::StateDigest()};
    if (t.mode == Mode::Recording) {
        t.recording.checkpoints.push_back(now);
        return;
    }
    // Frame 64 compares with checkpoint 0 and frame 128 with checkpoint 1. Past the last recorded
    // checkpoint, or after a fault, nothing more is compared.
    const size_t k = t.frame / kCheckpointFrames - 1;
    if (!t.playback || !t.fault.empty() || k >= t.playback->checkpoints.size()) return;
    const ReplayCheckpoint& want = t.playback->checkpoints[k];
    // The clock is tested first, so when both digests differ the fault names the clock.
    if (now.clock != want.clock)
        t.fault = fmt::format("the replay's clock departs from the recorded run by frame {}", t.frame);
    else if (now.state != want.state)
        t.fault = fmt::format("the run departs from the recorded run by frame {}: the inputs do not give it", t.frame);
}

}  // namespace

void RunTape::RecordNextRun(int seed, std::string secret) {
    Tape& t = T();
    t.armed = Mode::Recording;
    t.armedSeed = seed;
    t.armedSecret = std::move(secret);
    t.playback.reset();
}

// A null replay disarms the tape, so the next scene is neither recorded nor played.
void RunTape::PlayNextRun(std::shared_ptr<const Replay> replay) {
    Tape& t = T();
    t.armed = replay ? Mode::Playing : Mode::Off;
    t.armedSeed = replay ? replay->seed : 0;
    t.armedSecret = replay ? replay->secret : std::string();
    t.playback = std::move(replay);
}

// Drops the run and any pending request, but leaves a finished recording for TakeFinished.
void RunTape::Stop() {
    Tape& t = T();
    Detach();
    t.armed = Mode::Off;
    t.playback.reset();
    t.recording = {};
}

void RunTape::SceneStarting() {
    Tape& t = T();
    // A build without a pending request ends what ran before (a run left for the menu, a restart).
    Detach();
    t.recording = {};
    t.frame = t.read = 0;
    t.fault.clear();
    // Taking the request resets it, so one request covers one scene.
    const Mode mode = std::exchange(t.armed, Mode::Off);
    engine::Runtime* rt = engine::Runtime::TryCurrent();
    if (mode == Mode::Off || !rt) {
        t.playback.reset();
        return;
    }
    // Recording and playback both seed here, so the run must not draw random numbers before this
    // call if the two are to agree.
    engine::Random::InitState(t.armedSeed);
    t.mode = mode;
    t.runtime = rt;
    t.system = std::make_shared<TapeSystem>();
    rt->AddSystem(t.system);
    if (mode == Mode::Recording) {
        Replay& r = t.recording;
        r.seed = t.armedSeed;
        // Cut before the run starts, so the digests mix in the same bytes that the replay stores.
        r.secret = t.armedSecret.substr(0, kMaxSecretBytes);
        const engine::TimeState& time = rt->time();
        r.clock.time = time.time;
        r.clock.unscaledTime = time.unscaledTime;
        r.clock.fixedTime = time.fixedTime;
        r.clock.realtime = time.realtime;
        r.clock.fixedAccumulator = rt->fixedAccumulator();
        r.clock.fixedDeltaTime = time.fixedDeltaTime;
        r.clock.maximumDeltaTime = time.maximumDeltaTime;
        // The run's first frame is the one after this build: a current count of 120 gives 121.
        r.clock.firstFrame = rt->currentFrameForWaits() + 1;
        r.clock.targetFrameRate = time.targetFrameRate;
        CharacterManager* characters = CharacterManager::Instance();
        r.car = characters ? characters->CurrentCharacterIndex() : 0;
    }
}

bool RunTape::Recording() {
    return T().mode == Mode::Recording;
}

bool RunTape::Playing() {
    return T().mode == Mode::Playing;
}

int RunTape::Steering() {
    Tape& t = T();
    if (t.mode == Mode::Playing) {
        const auto& reads = t.playback->steering;
        // After 500 recorded inputs, the 501st read sets the fault and gives 0. The counter still
        // advances, and the run goes on.
        if (t.read >= reads.size()) {
            if (t.fault.empty())
                t.fault = fmt::format("the run reads more steering than the replay's {} inputs", reads.size());
            ++t.read;
            return 0;
        }
        return reads[t.read++];
    }
    const int s = LiveSteering();
    if (t.mode == Mode::Recording) t.recording.steering.push_back(static_cast<int8_t>(s));
    return s;
}

void RunTape::RevivalTaken() {
    Tape& t = T();
    // back() on an empty list is undefined, so a revival before the first recorded frame is
    // ignored.
    if (t.mode == Mode::Recording && !t.recording.frames.empty()) t.recording.frames.back().revival = true;
}

void RunTape::FinishRecording(int64_t score) {
    Tape& t = T();
    if (t.mode != Mode::Recording) return;
    t.recording.score = score;
    // Encoding has to come before the recording is cleared. A run without frames leaves an empty
    // string.
    t.finished = t.recording.frames.empty() ? std::string() : EncodeReplay(t.recording);
    t.recording = {};
    Detach();
}

std::string RunTape::TakeFinished() {
    return std::exchange(T().finished, {});
}

const std::string& RunTape::PlaybackFault() {
    return T().fault;
}

// Counts reads during playback only, including those past the end of the replay's inputs.
int64_t RunTape::SteeringReads() {
    return static_cast<int64_t>(T().read);
}

// Mixes the raw bytes of the values, so a difference in the last bit of a time already changes the
// digest.
uint32_t RunTape::ClockDigest(const engine::TimeState& time) {
    uint32_t h = 2166136261u;
    h = Mix(h, &time.time, sizeof time.time);
    h = Mix(h, &time.unscaledTime, sizeof time.unscaledTime);
    h = Mix(h, &time.fixedTime, sizeof time.fixedTime);
    return Mix(h, &time.frameCount, sizeof time.frameCount);
}

uint32_t RunTape::StateDigest() {
    uint32_t h = 2166136261u;
    const Tape& t = T();
    const std::string& secret = t.mode == Mode::Playing && t.playback ? t.playback->secret : t.recording.secret;
    h = Mix(h, secret.data(), secret.size());
    // The generator's state shows one draw too many or too few even while score and car still
    // agree.
    const engine::Random::State rs = engine::Random::state();
    h = Mix(h, &rs, sizeof rs);
    // -1 keeps a missing score manager apart from a score of 0.
    const int score = ScoreManager::Instance() ? ScoreManager::Instance()->Score() : -1;
    h = Mix(h, &score, sizeof score);
    if (GameManager* gm = GameManager::Instance()) {
        const int state = static_cast<int>(gm->State());
        h = Mix(h, &state, sizeof state);
        if (engine::GameObject* car = gm->PlayerObject()) {
            const engine::Vector3 p = car->transform().position();
            h = Mix(h, &p, sizeof p);
        }
    }
    return h;
}

}  // namespace game
