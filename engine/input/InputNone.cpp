// The device side of input in a build without SDL (the simulation-only builds for other targets,
// cmake/VantoSimulationCore.cmake): input comes only from what the program feeds (a replay), and
// the clipboard stays inside the process.
#include <string>

#include "engine/input/Input.h"

namespace engine {
namespace {
std::string& LocalClipboard() {
    static std::string c;
    return c;
}
}  // namespace

std::string Input::GetClipboardText() {
    return LocalClipboard();
}

void Input::SetClipboardText(const std::string& text) {
    LocalClipboard() = text;
}

}  // namespace engine
