#pragma once
// The one button style of every screen: the game's own, the platform's windows and the dialogs.
#include "engine/ui/Palette.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

enum class ButtonStyle {
    Primary,    // filled accent (a window's or a screen's main action)
    Main,       // Primary with a large caption: a screen's one main action under no title bar (PLAY)
    Secondary,  // outlined, on the window
    Facebook,   // filled Facebook blue
    Danger,     // filled red
    Link,       // accent text, no frame
    Prize,      // filled gold, dark caption (a reward to take)
};

inline constexpr Color kFacebookBlue = Color::Hex(0x3B5998);
// A button's caption size, and a Link's (the body text's size).
inline constexpr float kButtonCaptionSize = 26;
inline constexpr float kLinkCaptionSize = 22;
inline constexpr float kMainCaptionSize = 44;  // the Main style's
// The caption's inset from the frame, each side (canvas units).
inline constexpr float kButtonCaptionInset = 12;

// Gives a toolkit button (a framed Image with the caption Text on its child "Text", as
// UiFactory::CreateButton makes it) the style's frame, caption colour and size, bold, inset from
// the frame and stepping down to fit on one line; a Primary button is marked as the main action.
// Sets no size.
void StyleButton(Button& button, ButtonStyle style);

}  // namespace engine::ui
