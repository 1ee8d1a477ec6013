#pragma once
// Rich-text markup of texts: <b>, <i>, <size=N>, <color=#RRGGBB | #RRGGBBAA | name> and their
// closing tags, nested in any order. Anything that is not a well-formed tag of this set (an
// unknown tag, a bad value, a closing tag with nothing open) is shown as literal text; tags left
// open run to the end. Invalid UTF-8 comes out as U+FFFD.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine::ui {

struct RichRun {
    std::u32string text;
    bool bold = false;
    bool italic = false;
    float size = 0;  // 0: the text's own font size
    std::optional<Color> color;
    bool operator==(const RichRun&) const = default;
};

// With `richText` false the whole input is one literal run.
std::vector<RichRun> ParseRichText(std::string_view utf8, bool richText = true);
// "#RRGGBB", "#RRGGBBAA" or a colour name ("red", "orange", ...); nothing for anything else.
std::optional<Color> ParseColor(std::string_view value);
// The visible characters only (tags removed), as UTF-8.
std::string StripRichText(std::string_view utf8);

inline constexpr float kMaxRichTextSize = 400.0f;  // larger <size=N> values are clamped

}  // namespace engine::ui
