#pragma once
// Small rules about text that the client's forms and the server share.
#include <string_view>

namespace engine {

// Whether UTF-8 text holds at least one character that shows: not only spaces, line breaks,
// zero-width characters, joiners, byte-order marks, variation selectors or other blanks. Bytes
// that are not UTF-8 count as nothing visible.
bool HasVisibleCharacter(std::string_view utf8);

}  // namespace engine
