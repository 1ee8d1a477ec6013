#pragma once
// UTF-8 decoding and encoding for texts and input fields. Invalid input never throws: every
// ill-formed sequence decodes to U+FFFD (one per maximal invalid subpart).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine::ui {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point at `pos`, advancing `pos` past it (at least one byte).
char32_t DecodeUtf8(std::string_view s, size_t& pos);
std::u32string DecodeUtf8(std::string_view s);
void AppendUtf8(std::string& out, char32_t cp);
std::string EncodeUtf8(std::u32string_view s);
// Number of code points (invalid bytes count as one replacement character each).
size_t Utf8Length(std::string_view s);
// `s` with every ill-formed sequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view s);

}  // namespace engine::ui
