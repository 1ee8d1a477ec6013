#include "platform/ui/store/StoreWindows.h"

namespace platform {

void RegisterStoreWindows(WindowBuilders& builders) {
    (void)builders;
}

}  // namespace platform
