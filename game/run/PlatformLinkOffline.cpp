// The built-in hooks of a build without the platform: the offline behaviour (PlatformLinkHooks.h).
#include "game/run/PlatformLinkHooks.h"

namespace game {

PlatformLink::Hooks LinkedHooks(bool) {
    return OfflineHooks();
}

}  // namespace game
