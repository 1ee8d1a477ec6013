#pragma once
// What a screen asks of the window manager, each doing nothing while there is none (a screen
// outlives the canvas in tests and at shutdown): a popup, the loading bar, and the token balance
// as the windows show it, redrawn with every QuorvixUI::OnUpdateAllTokenTexts while followed.
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/ui/shell/QuorvixUI.h"

#include <string>

namespace platform::kit {

inline void Popup(const std::string& heading, const std::string& message) {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowPopup(heading, message);
}

inline void ShowLoadingBar() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLoadingBar();
}

inline void HideLoadingBar() {
    if (auto* ui = QuorvixUI::Instance()) ui->HideLoadingBar();
}

// The stored token balance, in the form every balance label shows it.
inline std::string BalanceText() {
    return QuorvixUtils::FormatGeneral(QuorvixPrefs::CurrentTokenBalance());
}

// Calls `redraw` on the screen with every redraw of the balances (UpdateAllTokenTexts), through a
// reference that reads empty once the screen is gone; StopFollowingBalance ends it.
template <class Screen>
engine::EventHandle FollowBalance(Screen* screen, void (Screen::*redraw)() = &Screen::UpdateCreditUI) {
    engine::Ref<Screen> self(screen);
    return QuorvixUI::OnUpdateAllTokenTexts.Add([self, redraw] {
        if (auto* s = self.get()) (s->*redraw)();
    });
}

inline void StopFollowingBalance(engine::EventHandle& handle) {
    QuorvixUI::OnUpdateAllTokenTexts.Remove(handle);
    handle = 0;
}

}  // namespace platform::kit
