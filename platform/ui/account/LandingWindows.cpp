#include "platform/ui/account/AccountWindows.h"

namespace platform {

void RegisterLandingWindows(WindowBuilders& builders) {
    (void)builders;
}

}  // namespace platform
