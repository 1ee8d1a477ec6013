/*
 * Sends the game's platform calls through a set of hooks held per thread, so that a match played
 * on a worker thread never touches the game thread's hooks. Current builds that set on a thread's
 * first use, and SetHooks and ResetHooks replace it for the calling thread alone. The start and
 * end of a match also drive RunTape: a run is announced to it before the restart, and closed
 * before the score is reported.
 */
#include "game/run/PlatformLink.h"

#include <mutex>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/run/GameManager.h"
#include "game/run/PlatformLinkHooks.h"
#include "game/run/RunTape.h"

namespace game {

PlatformLink::Hooks OfflineHooks() {
    thread_local bool localOpenRequest = false;
    PlatformLink::Hooks h;
    // Reading clears the flag, so one request opens the platform once. The flag belongs to the
    // thread, not to the Hooks object: sets made on one thread share it.
    h.takeOpenRequest = [] { return std::exchange(localOpenRequest, false); };
    h.requestOpen = [] { localOpenRequest = true; };
    h.openPlatform = [] { engine::Log::Info("platform: no platform bridge in this scene; staying in the game"); };
    h.inPlatformMatch = [] { return false; };
    h.matchOver = [](int score, const std::string& meta) {
        engine::Log::Info("platform: match over (score {}, meta {}) not reported: no platform bridge", score, meta);
    };
    h.setOffline = [] {};
    return h;
}

namespace {

PlatformLink::Hooks& Current() {
    // Per thread: a verification on a worker plays a match of its own with hooks of its own.
    // The bridge's restart is installed by the first thread here (the game's).
    static std::once_flag restartOnce;
    bool first = false;
    std::call_once(restartOnce, [&] { first = true; });
    // Built once per thread; on later calls `first` is false but no longer read.
    thread_local PlatformLink::Hooks hooks = LinkedHooks(first);
    return hooks;
}

}  // namespace

void PlatformLink::SetHooks(Hooks hooks) {
    Hooks base = LinkedHooks(false);  // the bridge's restart stays as it is
    if (!hooks.takeOpenRequest) hooks.takeOpenRequest = base.takeOpenRequest;
    if (!hooks.requestOpen) hooks.requestOpen = base.requestOpen;
    if (!hooks.openPlatform) hooks.openPlatform = base.openPlatform;
    if (!hooks.inPlatformMatch) hooks.inPlatformMatch = base.inPlatformMatch;
    if (!hooks.matchOver) hooks.matchOver = base.matchOver;
    if (!hooks.setOffline) hooks.setOffline = base.setOffline;
    Current() = std::move(hooks);
}

// Unlike SetHooks, this hands the bridge its restart again.
void PlatformLink::ResetHooks() {
    Current() = LinkedHooks(true);
}

bool PlatformLink::TakeOpenRequest() {
    return Current().takeOpenRequest();
}
void PlatformLink::RequestOpen() {
    Current().requestOpen();
}
void PlatformLink::OpenPlatform() {
    Current().openPlatform();
}
bool PlatformLink::InPlatformMatch() {
    return Current().inPlatformMatch();
}
void PlatformLink::TournamentMatchOver(int score, const std::string& meta) {
    // The recording must be closed before the hook runs, since the hook may take the finished
    // replay along with the score.
    RunTape::FinishRecording(score);
    Current().matchOver(score, meta);
    RunTape::TakeFinished();  // a hook that did not take the replay drops it
}
void PlatformLink::SetOffline() {
    Current().setOffline();
}

void PlatformLink::StartMatchRun(int seed) {
    // The generator is seeded even when no game scene exists; only the recording and the restart
    // depend on one.
    engine::Random::InitState(seed);
    if (GameManager* gm = GameManager::Instance()) {
        // Before the restart, because it is the next run that gets recorded.
        RunTape::RecordNextRun(seed);
        gm->RestartGame(0.0f);
    } else
        engine::Log::Warning("platform: tournament started without a game scene; no run restarted");
}

}  // namespace game
