/*
 * Runs the UTF-8 helpers over sound and damaged byte strings. The first test reads one character
 * per text and checks its length and code point, then holds the validity check against the same
 * table; the second cuts a text of mixed one, two and three byte characters at several character
 * counts.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Utf8.h"

namespace {

// The first character of each text, as the decoder reads it: its length (0 when the bytes are
// no character) and its code point.
TEST(Utf8, DecodesOneCharacterAndRefusesWhatIsNoCharacter) {
    const struct {
        const char* name;
        std::string bytes;
        std::size_t length;
        char32_t codePoint;
    } cases[] = {
        {"ascii", "A", 1, U'A'},
        {"two bytes", "\xC3\xA7", 2, U'ç'},
        {"three bytes", "\xE2\x82\xAC", 3, U'€'},
        {"four bytes", "\xF0\x9F\x98\x80", 4, U'\U0001F600'},
        {"highest code point", "\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
        {"empty", "", 0, 0},
        {"stray continuation", "\x80", 0, 0},
        {"cut short", "\xE2\x82", 0, 0},
        {"continuation missing",
         "\xC3"
         "A",
         0, 0},
        {"overlong two bytes", "\xC0\xAF", 0, 0},
        {"overlong three bytes", "\xE0\x80\xAF", 0, 0},
        {"overlong four bytes", "\xF0\x80\x80\xAF", 0, 0},
        {"surrogate", "\xED\xA0\x80", 0, 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"no lead byte", "\xFF", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char32_t cp = 0;
        EXPECT_EQ(base::decodeUtf8(c.bytes, cp), c.length);
        EXPECT_EQ(cp, c.codePoint);
        // Each text holds at most one character, so it is valid just when that character fills it.
        // The empty text is valid too: length 0 equals size 0.
        EXPECT_EQ(base::isValidUtf8(c.bytes), c.length == c.bytes.size());
    }
}

TEST(Utf8, CutsByCharactersNeverInsideOne) {
    const std::string text = "Conceição€";  // 10 characters, 14 bytes
    // Seven characters take 8 bytes here, as ç has two; a limit counted in bytes would split it.
    EXPECT_EQ(base::utf8Prefix(text, 7), "Conceiç");
    EXPECT_EQ(base::utf8Prefix(text, 9), "Conceição");
    EXPECT_EQ(base::utf8Prefix(text, 10), text);
    EXPECT_EQ(base::utf8Prefix(text, 40), text);
    EXPECT_EQ(base::utf8Prefix(text, 0), "");
}

}  // namespace
