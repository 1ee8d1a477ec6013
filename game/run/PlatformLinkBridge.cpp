// The built-in hooks of the game's builds: the platform's bridge when one exists (it is created
// once by the first scene that carries it and survives scene loads), else the offline behaviour.
#include <utility>

#include "game/run/GameManager.h"
#include "game/run/PlatformLinkHooks.h"
#include "game/run/RunTape.h"
#include "platform/facade/QuorvixHelper.h"
#include "platform/facade/QuorvixManager.h"

namespace game {

PlatformLink::Hooks LinkedHooks(bool installRestart) {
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
    const PlatformLink::Hooks offline = OfflineHooks();
    PlatformLink::Hooks h;
    h.takeOpenRequest = [offline] {
        if (auto* bridge = platform::QuorvixHelper::Instance()) return std::exchange(bridge->m_ShoudlOpenQuorvix, false);
        return offline.takeOpenRequest();
    };
    h.requestOpen = [offline] {
        if (auto* bridge = platform::QuorvixHelper::Instance())
            bridge->m_ShoudlOpenQuorvix = true;
        else
            offline.requestOpen();
    };
    h.openPlatform = [offline] {
        if (auto* bridge = platform::QuorvixHelper::Instance())
            bridge->OpenQuorvix();
        else
            offline.openPlatform();
    };
    h.inPlatformMatch = [] {
        const auto* manager = platform::QuorvixManager::Instance();
        return manager && manager->m_GameType != platform::GameType::OFFLINE;
    };
    h.matchOver = [offline](int score, const std::string& meta) {
        if (auto* bridge = platform::QuorvixHelper::Instance())
            bridge->TournamentMatchOver(score, meta, RunTape::TakeFinished());
        else
            offline.matchOver(score, meta);
    };
    h.setOffline = [] {
        if (auto* manager = platform::QuorvixManager::Instance()) manager->m_GameType = platform::GameType::OFFLINE;
    };
    return h;
}

}  // namespace game
