#include "platform/ui/account/AccountWindows.h"

namespace platform {

void RegisterOnboardingWindows(WindowBuilders& builders) {
    (void)builders;
}

}  // namespace platform
