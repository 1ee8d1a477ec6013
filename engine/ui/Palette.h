#pragma once
// The one palette of every screen: the game's own, the platform's windows (the screen kit takes
// its colours from here) and the dialogs.
#include "engine/core/Math.h"

namespace engine::ui::palette {

inline constexpr Color kBackground = Color::Hex(0x10131C);
inline constexpr Color kWindow = Color::Hex(0x1B2133);
inline constexpr Color kTitleBar = Color::Hex(0x2B3450);
inline constexpr Color kCard = Color::Hex(0x252D45);
inline constexpr Color kCardHighlight = Color::Hex(0x2F3A5A);
inline constexpr Color kAccent = Color::Hex(0x1FB5A8);  // actions, links, marks
inline constexpr Color kAccentText = Color::Hex(0x5FE0D3);
inline constexpr Color kText = Color::Hex(0xF2F4F8);
inline constexpr Color kMutedText = Color::Hex(0xB8C0D6);
inline constexpr Color kFaintText = Color::Hex(0x7D86A0);
inline constexpr Color kOutline = Color::Hex(0x59607A);
inline constexpr Color kDanger = Color::Hex(0xE5484D);
inline constexpr Color kGold = Color::Hex(0xFFC542);  // coins, tokens, prizes

}  // namespace engine::ui::palette
