#pragma once

#include <cstddef>
#include <string_view>

namespace data {

// Whether the text is well-formed UTF-8 (no stray, overlong or surrogate sequences).
bool isValidUtf8(std::string_view text);

// The number of characters (code points) of a well-formed UTF-8 text.
std::size_t utf8Length(std::string_view text);

// The leading `maxChars` characters of a well-formed UTF-8 text, never cutting a sequence.
std::string_view utf8Prefix(std::string_view text, std::size_t maxChars);

}  // namespace data
