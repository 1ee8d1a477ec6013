#include "game/run/PlatformLink.h"

#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/run/GameManager.h"
#include "game/run/RunTape.h"
#include "platform/facade/QuorvixHelper.h"
#include "platform/facade/QuorvixManager.h"

namespace game {

namespace {

// The hooks the game starts with: the platform's bridge when one exists (it is created once by the
// first scene that carries it and survives scene loads), else the offline behaviour: the open
// request is kept here, no match runs and reports are only logged.
PlatformLink::Hooks LinkedHooks(bool installRestart = true) {
    thread_local bool localOpenRequest = false;
    // The bridge turns a tournament start into a seeded restart of the run through this.
    if (installRestart) platform::QuorvixHelper::SetRestartGame([](float delay) {
        GameManager* gm = GameManager::Instance();
        if (!gm) return false;
        // The run of a match is recorded: its replay goes with the score.
        if (const auto* manager = platform::QuorvixManager::Instance())
            RunTape::RecordNextRun(manager->GetSeed(), manager->GetMatchSecret());
        gm->RestartGame(delay);
        return true;
    });
    PlatformLink::Hooks h;
    h.takeOpenRequest = [] {
        if (auto* bridge = platform::QuorvixHelper::Instance())
            return std::exchange(bridge->m_ShoudlOpenQuorvix, false);
        return std::exchange(localOpenRequest, false);
    };
    h.requestOpen = [] {
        if (auto* bridge = platform::QuorvixHelper::Instance())
            bridge->m_ShoudlOpenQuorvix = true;
        else
            localOpenRequest = true;
    };
    h.openPlatform = [] {
        if (auto* bridge = platform::QuorvixHelper::Instance())
            bridge->OpenQuorvix();
        else
            engine::Log::Info("platform: no platform bridge in this scene; staying in the game");
    };
    h.inPlatformMatch = [] {
        const auto* manager = platform::QuorvixManager::Instance();
        return manager && manager->m_GameType != platform::GameType::OFFLINE;
    };
    h.matchOver = [](int score, const std::string& meta) {
        if (auto* bridge = platform::QuorvixHelper::Instance())
            bridge->TournamentMatchOver(score, meta, RunTape::TakeFinished());
        else
            engine::Log::Info("platform: match over (score {}, meta {}) not reported: no platform bridge", score,
                              meta);
    };
    h.setOffline = [] {
        if (auto* manager = platform::QuorvixManager::Instance()) manager->m_GameType = platform::GameType::OFFLINE;
    };
    return h;
}

PlatformLink::Hooks& Current() {
    // Per thread: a verification on a worker plays a match of its own with hooks of its own.
    // The bridge's restart is installed by the first thread here (the game's).
    static std::once_flag restartOnce;
    bool first = false;
    std::call_once(restartOnce, [&] { first = true; });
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

void PlatformLink::ResetHooks() {
    Current() = LinkedHooks();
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
    RunTape::FinishRecording(score);
    Current().matchOver(score, meta);
    RunTape::TakeFinished();  // a hook that did not take the replay drops it
}
void PlatformLink::SetOffline() {
    Current().setOffline();
}

void PlatformLink::StartMatchRun(int seed) {
    engine::Random::InitState(seed);
    if (GameManager* gm = GameManager::Instance()) {
        RunTape::RecordNextRun(seed);
        gm->RestartGame(0.0f);
    } else
        engine::Log::Warning("platform: tournament started without a game scene; no run restarted");
}

}  // namespace game
