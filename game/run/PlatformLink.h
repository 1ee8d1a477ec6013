#pragma once
// The one place where the game talks to the tournament platform. The game asks four things of it:
// whether the menu asked to open the platform (a one-shot request), to open it, whether a platform
// match is running, and to take a finished match's score. Without a bridge in the scene the game
// plays offline: the request is kept locally, no match runs, and reports are only logged.
//
// The hooks go to the platform's bridge (platform::QuorvixHelper) when one exists.
#include <functional>
#include <string>

namespace game {

class PlatformLink {
  public:
    struct Hooks {
        std::function<bool()> takeOpenRequest;                   // reads and clears the bridge's open request
        std::function<void()> requestOpen;                       // sets it (the menu's play button)
        std::function<void()> openPlatform;                      // opens the platform's screens over the game
        std::function<bool()> inPlatformMatch;                   // the platform's match type is not OFFLINE
        std::function<void(int, const std::string&)> matchOver;  // final score and meta text
        std::function<void()> setOffline;                        // match type := OFFLINE
    };

    // Replaces the hooks (tests, or a host that wires the bridge at run time). A hook left empty
    // falls back to the offline behaviour.
    static void SetHooks(Hooks hooks);
    // Back to the built-in hooks of PlatformLink.cpp.
    static void ResetHooks();

    static bool TakeOpenRequest();
    static void RequestOpen();
    static void OpenPlatform();
    static bool InPlatformMatch();
    static void TournamentMatchOver(int score, const std::string& meta);
    static void SetOffline();

    // The platform's tournament start: seeds the global generator with the tournament's seed and
    // restarts the game scene for a run that starts at once. Without a game scene nothing happens.
    static void StartMatchRun(int seed);
};

}  // namespace game
