#pragma once
// The token store windows, by window name, for the platform canvas builder.
#include "platform/ui/shell/PlatformCanvas.h"

namespace platform {

// The store, the purchase confirmation and the free-tokens panel.
void RegisterStoreWindows(WindowBuilders& builders);
// The free-tokens panel (FreeTokensWindows.cpp).
void RegisterFreeTokensWindows(WindowBuilders& builders);

}  // namespace platform
