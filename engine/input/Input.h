#pragma once
// Pointer, keys and text input as game and UI code read them. Mouse button 0 and the first touch
// both map to the pointer; positions are in pixels, origin bottom-left, y up (as screen points of
// the cameras). Escape doubles as the phone's back button. The window host feeds SDL events in;
// tests and the headless bot feed the same state through the Simulate* calls.
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class Key {
    Unknown,
    Escape,  // also the phone's back button
    Enter,
    Tab,
    Backspace,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    Space,
    A, C, V, X, Z,  // with Ctrl: select all, copy, paste, cut, undo
    W, S, D,        // with A: the usual keys for up, down and right
    Left_Shift,
    Left_Ctrl,
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;  // pixels, origin bottom-left
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

// Text typed this frame, and the IME's unfinished composition.
// The on-screen keyboard a field asks for: letters, an e-mail keyboard, digits, digits with a
// decimal point, or a password keyboard (no suggestions, nothing learnt).
enum class TextInputKind { Text, Email, Number, Decimal, Password };

struct TextInputState {
    std::string committed;    // UTF-8 text typed this frame
    std::string composition;  // UTF-8 text being composed (empty when none)
    int compositionCursor = 0;
};

class Input {
public:
    // Pointer (mouse button 0 or the first touch); other mouse buttons by index.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);  // pressed this frame
    static bool GetMouseButtonUp(int button);    // released this frame
    static Vector3 mousePosition();
    static Vector2 mouseScrollDelta();
    static int touchCount();
    static Touch GetTouch(int index);
    static bool touchSupported();

    static bool GetKey(Key key);
    static bool GetKeyDown(Key key);
    static bool GetKeyUp(Key key);
    static bool ctrlHeld();
    static bool shiftHeld();

    static const TextInputState& textInput();
    // Asks the window for text input (on-screen keyboard / IME) while a field has focus.
    static void StartTextInput(TextInputKind kind = TextInputKind::Text);
    static void StopTextInput();
    static bool isTextInputActive();
    // The keyboard the latest StartTextInput asked for (the window's hook reads it).
    static TextInputKind textInputKind();
    static std::string GetClipboardText();
    static void SetClipboardText(const std::string& text);

    // ---- feeding (window host, bot, tests) ----
    // Called at the start of every frame before new events: clears the per-frame edges.
    static void BeginFrame();
    static void SimulatePointer(Vector2 positionPixels, bool down);
    static void SimulatePointerMove(Vector2 positionPixels);
    static void SimulateKey(Key key, bool down);
    static void SimulateText(const std::string& utf8);
    static void SimulateComposition(const std::string& utf8, int cursor);
    static void SimulateScroll(Vector2 delta);
    static void Reset();  // all released, nothing typed
};

}  // namespace engine
