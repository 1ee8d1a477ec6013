#include "game/run/PlatformLink.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/run/GameManager.h"
#include "platform/core/QuorvixHelper.h"
#include "platform/core/QuorvixManager.h"

namespace game {

namespace {

// The hooks the game starts with: the platform's bridge when one exists (it is created once by the
// first scene that carries it and survives scene loads), else the offline behaviour: the open
// request is kept here, no match runs and reports are only logged.
PlatformLink::Hooks LinkedHooks() {
    static bool localOpenRequest = false;
    // The bridge turns a tournament start into a seeded restart of the run through this.
    platform::QuorvixHelper::SetRestartGame([](float delay) {
        GameManager* gm = GameManager::Instance();
        if (!gm) return false;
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
            bridge->TournamentMatchOver(score, meta);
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
    static PlatformLink::Hooks hooks = LinkedHooks();
    return hooks;
}

}  // namespace

void PlatformLink::SetHooks(Hooks hooks) {
    Hooks base = LinkedHooks();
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
    Current().matchOver(score, meta);
}
void PlatformLink::SetOffline() {
    Current().setOffline();
}

void PlatformLink::StartMatchRun(int seed) {
    engine::Random::InitState(seed);
    if (GameManager* gm = GameManager::Instance())
        gm->RestartGame(0.0f);
    else
        engine::Log::Warning("platform: tournament started without a game scene; no run restarted");
}

}  // namespace game
