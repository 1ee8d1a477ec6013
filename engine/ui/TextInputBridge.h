#pragma once
// What input fields need from the window: the on-screen keyboard / IME switch and the clipboard.
#include <string>

namespace engine::ui {

void SetTextInputActive(bool on);
std::string ReadClipboard();
void WriteClipboard(const std::string& text);

}  // namespace engine::ui
