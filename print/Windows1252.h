#pragma once

#include <string>
#include <string_view>

namespace print {

// Converts UTF-8 text into the Windows-1252 bytes the printer expects. One character gives one
// byte: a character that Windows-1252 lacks, a control character (U+0000 to U+001F, U+007F,
// U+0080 to U+009F) and every byte that is not part of valid UTF-8 become one "?", so the
// result never carries a control code into the printout.
// Throws std::runtime_error only when the system offers no UTF-8 to Windows-1252 conversion.
std::string toWindows1252(std::string_view utf8);

// As toWindows1252, appending to out.
void appendWindows1252(std::string& out, std::string_view utf8);

}  // namespace print
