#pragma once
// The account and onboarding windows, by window name, for the platform canvas builder.
#include "platform/ui/shell/PlatformCanvas.h"

namespace platform {

// Landing, log-in, registration, phone verification and registration success.
void RegisterLandingWindows(WindowBuilders& builders);
// My Account, edit profile, update password, the player profile view, and the terms, privacy
// and rules viewer.
void RegisterProfileWindows(WindowBuilders& builders);
// The onboarding tutorial's pages and its register-now page.
void RegisterOnboardingWindows(WindowBuilders& builders);

}  // namespace platform
