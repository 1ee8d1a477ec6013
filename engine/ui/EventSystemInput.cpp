// The event system's link to engine::Input (built when the input module is part of the build).
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/TextInputBridge.h"

namespace engine::ui {

// Finds changes by comparing with the values of the previous poll. The move goes out before press
// and release, so the delta and hover are up to date when the buttons are handled.
void EventSystem::PollInput() {
    const Vector3 m = Input::mousePosition();
    const Vector2 pos{m.x, m.y};
    const bool down = Input::GetMouseButton(0);
    if (!(pos == lastPolled_)) {
        lastPolled_ = pos;
        PointerMove(pos);
    }
    if (down && !polledDown_) PointerDown(pos);
    if (!down && polledDown_) PointerUp(pos);
    // Updated after both checks, so holding the button sends one press and no repeats.
    polledDown_ = down;
    if (const Vector2 s = Input::mouseScrollDelta(); s.x != 0 || s.y != 0) Scroll(pos, s);

    // Without a selected object, keys and text have no receiver, so the rest is skipped.
    if (!selected()) return;
    static constexpr Key kKeys[] = {Key::Enter, Key::Tab,  Key::Backspace, Key::Delete, Key::Left, Key::Right,
                                    Key::Up,    Key::Down, Key::Home,      Key::End,    Key::A,    Key::C,
                                    Key::V,     Key::X,    Key::Z,         Key::Escape};
    for (Key k : kKeys)
        if (Input::GetKeyDown(k)) KeyDown(k, Input::shiftHeld(), Input::ctrlHeld());
    const TextInputState& t = Input::textInput();
    if (!t.committed.empty()) TextInput(t.committed);
    // Sent only when the text differs from the last one sent, which includes the change to empty
    // when a composition ends.
    if (t.composition != lastComposition_) {
        lastComposition_ = t.composition;
        Composition(t.composition, t.compositionCursor);
    }
}

void SetTextInputActive(bool on) {
    if (on)
        Input::StartTextInput();
    else
        Input::StopTextInput();
}
std::string ReadClipboard() {
    return Input::GetClipboardText();
}
void WriteClipboard(const std::string& text) {
    Input::SetClipboardText(text);
}

}  // namespace engine::ui
