// Stand-in used when the build has no input module: events come only through the calls of
// EventSystem, the clipboard is kept in memory.
#include "engine/ui/EventSystem.h"
#include "engine/ui/TextInputBridge.h"

namespace engine::ui {
namespace {
std::string& Clip() {
    static std::string c;
    return c;
}
}  // namespace

void EventSystem::PollInput() {}
void SetTextInputActive(bool, TextInputKind) {}
std::string ReadClipboard() {
    return Clip();
}
void WriteClipboard(const std::string& text) {
    Clip() = text;
}

}  // namespace engine::ui
