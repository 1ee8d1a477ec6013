#pragma once
// Shared between the render system and its backends.
#include <cstdint>
#include <vector>

namespace engine::render_detail {

// Backend handles of render textures destroyed since the backend last looked.
std::vector<uint32_t>& ReleasedTargets();

}  // namespace engine::render_detail
