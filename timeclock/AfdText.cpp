/*
 * Both functions test the whole line for valid UTF-8 the same way, so lineLength equals the number
 * of characters in lineToUtf8's result.
 */
#include "timeclock/AfdText.h"

#include "base/Utf8.h"

namespace timeclock {

std::string lineToUtf8(std::string_view bytes) {
    if (base::isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            text += c;
        } else {
            // 0xE7 becomes 0xC3 0xA7: top two bits, then low six.
            text += static_cast<char>(0xC0 | (b >> 6));
            text += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return text;
}

std::size_t lineLength(std::string_view bytes) {
    if (!base::isValidUtf8(bytes)) {
        return bytes.size();
    }
    std::size_t chars = 0;
    for (char c : bytes) {
        // Continuation bytes (10xxxxxx) add nothing, so 0xC3 0xA7 counts once.
        chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return chars;
}

}  // namespace timeclock
