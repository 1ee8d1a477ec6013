#pragma once
// The platform's templates as the game's bridge copies them: the platform canvas in portrait and
// landscape, and the core objects (manager with both canvases, facade, location, web service, ads
// manager).
#include "engine/core/GameObject.h"
#include "platform/core/PlatformConfig.h"

#include <memory>

namespace content {

std::shared_ptr<engine::Template> PlatformCanvasTemplate(bool landscape);
// The core objects configured from `config` (its base URL must already name the server, e.g.
// the embedded one's).
std::shared_ptr<engine::Template> QuorvixSdkTemplate(const platform::PlatformConfig& config);

}  // namespace content
