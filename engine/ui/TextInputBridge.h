#pragma once
// What input fields need from the window: the on-screen keyboard / IME switch and the clipboard.
#include <string>

#include "engine/input/Input.h"

namespace engine::ui {

void SetTextInputActive(bool on, TextInputKind kind = TextInputKind::Text);
std::string ReadClipboard();
void WriteClipboard(const std::string& text);

}  // namespace engine::ui
