/*
 * Checks how UTF-8 text becomes Windows-1252 bytes, covering letters that have a code there,
 * characters without one, control characters and broken UTF-8. Each row of the table runs as a
 * test of its own through the one parameterized check. A last test covers the appending form,
 * which shares its output string with the caller.
 */
#include "print/Windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* name;
    std::string utf8;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so a failing row shows its name instead of a
// raw dump of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Windows1252 : public testing::TestWithParam<Case> {};

TEST_P(Windows1252, Converts) {
    EXPECT_EQ(print::toWindows1252(GetParam().utf8), GetParam().expected);
}

// A hex escape swallows every hex digit after it, so a letter from a to f that follows one is
// itself escaped: "\x93\x61spas" is byte 93 and then "aspas". The nul row passes its length, 3,
// because a plain literal would end at the zero byte. Row names become test names, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Texts, Windows1252,
    testing::Values(
        Case{"empty", "", ""}, Case{"ascii", "Sistema Dalvek 1.0 ~!@#", "Sistema Dalvek 1.0 ~!@#"},
        Case{"latin1", "Cartão Ponto: Conceição, Araújo, Ñandú, ÀÿÇ",
             "Cart\xE3o Ponto: Concei\xE7\xE3o, Ara\xFAjo, \xD1\x61nd\xFA, \xC0\xFF\xC7"},
        // Windows-1252's own letters and signs in 0x80 to 0x9F.
        Case{"cp1252Extras", "€ “aspas” – Ÿ Š ž …",
             "\x80 \x93\x61spas\x94 \x96 \x9F \x8A \x9E \x85"},
        Case{"noBreakSpace", "a\u00A0b", "a\xA0\x62"},
        // One "?" for each character that Windows-1252 lacks, whatever its UTF-8 length.
        Case{"notInCp1252", "Łódź", "?\xF3\x64?"}, Case{"greek", "Ωμέγα", "?????"},
        Case{"cjk", "日本", "??"}, Case{"emoji", "ok😀!", "ok?!"},
        // Control characters never reach the printer.
        Case{"tab", "a\tb", "a?b"}, Case{"crlf", "a\r\nb", "a??b"},
        Case{"nul", std::string("a\0b", 3), "a?b"}, Case{"formFeedEscape", "\f\x1b", "??"},
        Case{"del", "a\x7f", "a?"}, Case{"c1Controls", "\u0085\u0081\u009f", "???"},
        // Every byte that is not part of well-formed UTF-8 gives one "?".
        Case{"loneLead", "a\xC3", "a?"}, Case{"leadWithoutContinuation", "\xC3(", "?("},
        Case{"truncatedThree", "\xE2\x82", "??"}, Case{"loneContinuation", "\x80x", "?x"},
        Case{"overlong", "\xC0\xAF", "??"}, Case{"surrogate", "\xED\xA0\x80", "???"},
        Case{"pastUnicode", "\xF4\x90\x80\x80", "????"}, Case{"ff", "\xFF", "?"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Windows1252Append, AppendsToWhatIsThere) {
    std::string out = "Nome: ";
    print::appendWindows1252(out, "João");
    EXPECT_EQ(out, "Nome: Jo\xE3o");
}

}  // namespace
