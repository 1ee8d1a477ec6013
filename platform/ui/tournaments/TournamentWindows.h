#pragma once
// The tournament windows, by window name, for the platform canvas builder.
#include "platform/ui/shell/PlatformCanvas.h"

namespace platform {

// The lobby and tournament entry (password, single tournament, level selection).
void RegisterLobbyWindows(WindowBuilders& builders);
// The post-match leaderboard and the rankings and history window.
void RegisterLeaderboardWindows(WindowBuilders& builders);

}  // namespace platform
