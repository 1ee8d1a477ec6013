#pragma once
// What the post-match leaderboard (LeaderboardScreens.cpp) and the rankings window
// (RankingAndHistoryWindow.cpp) share: the balance they show, kept up to date while shown (the
// screen kit's, platform/ui/shell/ShellCalls.h).
#include "platform/ui/shell/ShellCalls.h"

namespace platform::leaderboard {

inline std::string FormatBalance() {
    return kit::BalanceText();
}
using kit::FollowBalance;
using kit::StopFollowingBalance;

}  // namespace platform::leaderboard
