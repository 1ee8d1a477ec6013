#pragma once
// The hooks PlatformLink starts with, from one of two files: PlatformLinkBridge.cpp (the
// platform's bridge when a scene carries one, else the offline behaviour) in the game's builds, or
// PlatformLinkOffline.cpp (the offline behaviour only) in the simulation-only builds that have no
// platform (cmake/VantoSimulationCore.cmake).
#include "game/run/PlatformLink.h"

namespace game {

// Without a bridge: the open request is kept here, no match runs and reports are only logged.
PlatformLink::Hooks OfflineHooks();

// The built-in hooks. `installRestart`: also hand the bridge the seeded restart of a match's run
// (done once, by the first thread).
PlatformLink::Hooks LinkedHooks(bool installRestart);

}  // namespace game
