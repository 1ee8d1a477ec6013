// The event system's link to engine::Input (built when the input module is part of the build).
#include "engine/input/Input.h"
#include "engine/ui/BackKey.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/TextInputBridge.h"

namespace engine::ui {

void EventSystem::PollInput() {
    const Vector3 m = Input::mousePosition();
    const Vector2 pos{m.x, m.y};
    const bool held = Input::GetMouseButton(0);
    const bool pressed = Input::GetMouseButtonDown(0), released = Input::GetMouseButtonUp(0);
    if (!(pos == lastPolled_)) {
        lastPolled_ = pos;
        PointerMove(pos);
    }
    // Between two frames the button may have gone down and up (a quick tap), or up and down
    // again (two taps): the edges count, not only where the button is now.
    if (polledDown_ && released) {
        PointerUp(pos);
        polledDown_ = false;
    }
    if (!polledDown_ && (pressed || held)) {
        PointerDown(pos);
        polledDown_ = true;
    }
    if (polledDown_ && !held) {
        PointerUp(pos);
        polledDown_ = false;
    }
    if (const Vector2 s = Input::mouseScrollDelta(); s.x != 0 || s.y != 0) Scroll(pos, s);
    // The back key goes to what is on top; while a keyboard is up (or was, this frame) the field
    // takes it and the keyboard closes.
    const bool typing = Input::isTextInputActive();
    // One back per press, however many event systems the scenes made.
    if (Input::GetKeyDown(Key::Escape) && !typing && !typingLastFrame_ && current() == this) DispatchBack();
    typingLastFrame_ = typing;

    if (!selected()) return;
    static constexpr Key kKeys[] = {Key::Enter, Key::Tab,  Key::Backspace, Key::Delete, Key::Left, Key::Right,
                                    Key::Up,    Key::Down, Key::Home,      Key::End,    Key::A,    Key::C,
                                    Key::V,     Key::X,    Key::Z,         Key::Escape};
    for (Key k : kKeys)
        if (Input::GetKeyDown(k)) KeyDown(k, Input::shiftHeld(), Input::ctrlHeld());
    const TextInputState& t = Input::textInput();
    if (!t.committed.empty()) TextInput(t.committed);
    if (t.composition != lastComposition_) {
        lastComposition_ = t.composition;
        Composition(t.composition, t.compositionCursor);
    }
}

void SetTextInputActive(bool on, TextInputKind kind) {
    if (on)
        Input::StartTextInput(kind);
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
