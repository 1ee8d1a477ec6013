#pragma once
// The platform that the menu scene's bridge creates. The program sets it up once at start-up
// from its client configuration; without it the menu carries no bridge and the game plays
// offline (bot runs, tests of the game alone).
#include "engine/core/GameObject.h"
#include "platform/core/PlatformConfig.h"

#include <memory>

namespace content {

// Builds the platform's core-object template from `config` (whose base URL must already name
// the server) for the bridges of later menu scene builds.
void UsePlatform(const platform::PlatformConfig& config);
// No bridge from now on; drops the template.
void UseNoPlatform();
// The template the menu's bridge copies, or null.
std::shared_ptr<engine::Template> PlatformSdk();

}  // namespace content
