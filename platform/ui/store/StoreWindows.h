#pragma once
// The token store windows, by window name, for the platform canvas builder.
#include "platform/ui/shell/PlatformCanvas.h"

namespace platform {

// The token store and the success screen after a purchase.
void RegisterStoreWindows(WindowBuilders& builders);
// The free-tokens panel (FreeTokensWindows.cpp).
void RegisterFreeTokensWindows(WindowBuilders& builders);

}  // namespace platform
