#pragma once

#include <cstddef>
#include <string_view>

namespace base {

// The well-formed UTF-8 character at the start of `text`: returns its length in bytes and sets
// `codePoint`, or returns 0 (leaving `codePoint` as it was) when the bytes there are not one:
// an empty text, a stray or missing continuation byte, an overlong form, a surrogate or a value
// past U+10FFFF.
std::size_t decodeUtf8(std::string_view text, char32_t& codePoint);

// Whether the text is well-formed UTF-8 (no stray, overlong or surrogate sequences).
bool isValidUtf8(std::string_view text);

// The leading `maxChars` characters of a well-formed UTF-8 text, never cutting a sequence.
std::string_view utf8Prefix(std::string_view text, std::size_t maxChars);

}  // namespace base
