#pragma once
// Internal feeding calls shared by the SDL host and Input's own Simulate* calls.
#include "engine/input/Input.h"

namespace engine::input_detail {

void PointerButton(int button, Vector2 position, bool down);
void PointerMove(Vector2 position);
void TouchEvent(int fingerId, Vector2 position, TouchPhase phase);
void KeyEvent(Key key, bool down);
void Text(const std::string& utf8);
void Composition(const std::string& utf8, int cursor);
void Scroll(Vector2 delta);
// The text-input switch on the window (set by the host; tests run without one).
void SetTextInputHooks(void (*start)(), void (*stop)());

}  // namespace engine::input_detail
