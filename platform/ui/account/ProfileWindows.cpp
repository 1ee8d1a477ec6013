#include "platform/ui/account/AccountWindows.h"

namespace platform {

void RegisterProfileWindows(WindowBuilders& builders) {
    (void)builders;
}

}  // namespace platform
