#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace timeclock {

// A line of the time clock's file as text. The layouts say ISO 8859-1, but some clocks write
// names in UTF-8, so each line is read as UTF-8 when its bytes are valid UTF-8 and as ISO
// 8859-1 otherwise; a record's positions count the characters read that way. Check codes are
// computed over the line's bytes as written, never over this text.

// The line's text in UTF-8. Never throws beyond std::bad_alloc.
std::string lineToUtf8(std::string_view bytes);

// How many characters the line holds, read as above. Never throws.
std::size_t lineLength(std::string_view bytes);

}  // namespace timeclock
