#pragma once
// What the post-match leaderboard (LeaderboardScreens.cpp) and the rankings window
// (RankingAndHistoryWindow.cpp) share: the balance they show, kept up to date while shown.
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/ui/shell/QuorvixUI.h"

#include <string>

namespace platform::leaderboard {

inline std::string FormatBalance() {
    return QuorvixUtils::FormatGeneral(QuorvixPrefs::CurrentTokenBalance());
}

// The screen's balance follows every redraw of the balances (UpdateAllTokenTexts) while shown.
template <class Screen>
engine::EventHandle FollowBalance(Screen* screen) {
    engine::Ref<Screen> self(screen);
    return QuorvixUI::OnUpdateAllTokenTexts.Add([self] {
        if (auto* s = self.get()) s->UpdateCreditUI();
    });
}

inline void StopFollowingBalance(engine::EventHandle& handle) {
    QuorvixUI::OnUpdateAllTokenTexts.Remove(handle);
    handle = 0;
}

}  // namespace platform::leaderboard
