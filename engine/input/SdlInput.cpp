/*
 * Translates SDL events into the engine's input calls and provides the clipboard behind Input.
 * FeedSdlEvent sorts an event by type, converts its keys, buttons and positions with the small
 * helpers before it, and passes the result to the input_detail functions, keeping no state itself.
 * Its result says whether the event belongs to input, even if the event was then dropped. The
 * clipboard goes through SDL while its video subsystem is up and falls back to a string held in
 * the process.
 */
#include "engine/input/SdlInput.h"

#include <SDL.h>

#include "engine/input/InputFeed.h"

namespace engine {
namespace {

// Maps by keycode, so letters follow the user's keyboard layout rather than the physical key
// position. Both shifts and both ctrls fold into the left one, and keys without a case become
// Key::Unknown, which is still fed to KeyEvent.
Key MapKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_AC_BACK:
            return Key::Escape;  // the phone's back button
        case SDLK_RETURN:
            return Key::Enter;
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_HOME:
            return Key::Home;
        case SDLK_END:
            return Key::End;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_a:
            return Key::A;
        case SDLK_c:
            return Key::C;
        case SDLK_v:
            return Key::V;
        case SDLK_x:
            return Key::X;
        case SDLK_z:
            return Key::Z;
        case SDLK_w:
            return Key::W;
        case SDLK_s:
            return Key::S;
        case SDLK_d:
            return Key::D;
        case SDLK_LSHIFT:
            return Key::Left_Shift;
        case SDLK_RSHIFT:
            return Key::Left_Shift;
        case SDLK_LCTRL:
            return Key::Left_Ctrl;
        case SDLK_RCTRL:
            return Key::Left_Ctrl;
        default:
            return Key::Unknown;
    }
}

// Scales window points to drawable pixels, then flips y. With a scale of 2 and a drawable height
// of 1200, the point (100, 50) becomes (200, 1100).
Vector2 ToPixels(int x, int y, const PointerScale& s) {
    const float px = static_cast<float>(x) * s.x;
    const float py = static_cast<float>(y) * s.y;
    return {px, static_cast<float>(s.drawableHeight) - py};
}

// The order is left, right, middle, which differs from SDL's own numbering, where middle comes
// before right.
int MouseButtonIndex(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        case SDL_BUTTON_X2:
            return 4;
        default:
            return -1;
    }
}

}  // namespace

bool FeedSdlEvent(const SDL_Event& e, const PointerScale& scale) {
    using namespace input_detail;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;  // the touch itself is handled
            PointerButton(MouseButtonIndex(e.button.button), ToPixels(e.button.x, e.button.y, scale),
                          e.type == SDL_MOUSEBUTTONDOWN);
            return true;
        case SDL_MOUSEMOTION:
            // Dropped for the same reason as the button events: SDL also sends a finger event for
            // this motion, and feeding both would report it twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            PointerMove(ToPixels(e.motion.x, e.motion.y, scale));
            return true;
        case SDL_MOUSEWHEEL: {
            // A flipped wheel reports its deltas with the opposite sign; multiplying by -1 undoes
            // that, so -1.5 becomes 1.5.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            Scroll({e.wheel.preciseX * flip, e.wheel.preciseY * flip});
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are normalised to the window.
            const float dw = static_cast<float>(scale.drawableWidth),
                        dh = static_cast<float>(scale.drawableHeight);
            // Being normalised, these need the drawable size and not the point scale. On a 1000 x
            // 2000 drawable, (0.25, 0.1) becomes (250, 1800).
            const Vector2 p{e.tfinger.x * dw, dh - e.tfinger.y * dh};
            const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                     : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                              : TouchPhase::Moved;
            TouchEvent(static_cast<int>(e.tfinger.fingerId), p, phase);
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is swallowed here, so a held key gives one down and one up.
            if (e.key.repeat) return true;
            KeyEvent(MapKey(e.key.keysym.sym), e.type == SDL_KEYDOWN);
            return true;
        case SDL_TEXTINPUT:
            Text(e.text.text);
            return true;
        case SDL_TEXTEDITING:
            Composition(e.edit.text, e.edit.start);
            return true;
        default:
            return false;
    }
}

}  // namespace engine

// Clipboard and the text-input switch need SDL's video subsystem; without it (tests, headless runs)
// the clipboard stays inside the process.
namespace engine {
namespace {
// Built on first use, so it is ready whichever caller comes first.
std::string& LocalClipboard() {
    static std::string c;
    return c;
}
}  // namespace

std::string Input::GetClipboardText() {
    // The local copy also answers when SDL is running but its clipboard holds no text.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText()) {
        char* t = SDL_GetClipboardText();
        std::string out = t ? t : "";
        // SDL allocated this text, so SDL must free it, and only after the copy into out.
        SDL_free(t);
        return out;
    }
    return LocalClipboard();
}

void Input::SetClipboardText(const std::string& text) {
    // The local copy is written in both cases, so GetClipboardText has an answer without video.
    LocalClipboard() = text;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetClipboardText(text.c_str());
}

}  // namespace engine
