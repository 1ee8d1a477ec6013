#include "game/run/PlatformLink.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/run/GameManager.h"

namespace game {

namespace {

// The hooks the game starts with. While the platform core is not part of the build they keep the
// open request locally and report no match. To link the real bridge, return hooks that call
// platform::QuorvixHelper::Instance (m_ShoudlOpenQuorvix, OpenQuorvix(), TournamentMatchOver())
// and read/write platform::QuorvixManager::Instance->m_GameType here.
PlatformLink::Hooks LinkedHooks() {
    static bool openRequest = false;
    PlatformLink::Hooks h;
    h.takeOpenRequest = [] { return std::exchange(openRequest, false); };
    h.requestOpen = [] { openRequest = true; };
    h.openPlatform = [] { engine::Log::Info("platform: not linked in this build; staying in the game"); };
    h.inPlatformMatch = [] { return false; };
    h.matchOver = [](int score, const std::string& meta) {
        engine::Log::Info("platform: match over (score {}, meta {}) not reported: not linked", score, meta);
    };
    h.setOffline = [] {};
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
