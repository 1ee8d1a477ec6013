// Picture files in a build without an image library (the simulation-only builds for other
// targets, cmake/VantoSimulationCore.cmake): none is read or written.
#include "engine/render/Image.h"

namespace engine::render {

bool SavePNG(const Texture&, const std::string& path, std::string* error) {
    if (error) *error = "this build writes no pictures (" + path + ")";
    return false;
}

std::shared_ptr<Texture> LoadImage(const std::string& path, std::string* error) {
    if (error) *error = "this build reads no pictures (" + path + ")";
    return nullptr;
}

}  // namespace engine::render
