#include "print/CardLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestCards.h"

namespace {

using testcards::printedLines;
using testcards::readGolden;

// Line n of a card (numbered from 1, as on the printout).
std::string line(const std::string& card, int n) {
    return printedLines(card).at(n - 1);
}

// The character at column c (numbered from 1) of a line.
char at(const std::string& text, std::size_t c) {
    return text.at(c - 1);
}

std::string columns(const std::string& text, std::size_t from, std::size_t to) {
    return text.substr(from - 1, to - from + 1);
}

struct GoldenCase {
    const char* name;
    calc::CardRow (*row)();
    std::optional<std::string> empresa;
    const char* file;
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

class CardLayoutGolden : public testing::TestWithParam<GoldenCase> {};

TEST_P(CardLayoutGolden, MatchesTheGoldenPrintoutByteForByte) {
    const auto& c = GetParam();
    const std::string expected = readGolden(c.file);
    const std::string actual = print::cardLayout(c.row(), c.empresa);
    // Line by line first, so that a difference reads well; then the bytes themselves.
    EXPECT_EQ(printedLines(actual), printedLines(expected));
    EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Cards, CardLayoutGolden,
                         testing::Values(GoldenCase{"finalizada", testcards::finalizada,
                                                    testcards::kEmpresa, "finalizada.txt"},
                                         GoldenCase{"vazia", testcards::vazia, testcards::kEmpresa,
                                                    "vazia.txt"},
                                         GoldenCase{"nomeLongo", testcards::nomeLongo,
                                                    testcards::kEmpresa, "nome-longo.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever the values hold, a card is 21 lines, each ended by CR LF, and no other control
// byte reaches the printer.
TEST(CardLayout, IsAlways21LinesWithNoControlBytes) {
    calc::CardRow withControls = testcards::finalizada();
    withControls.NOME = "Ana\tMaria\r\nSouza";
    withControls.MES = std::string("Ma\0io\x7f", 6);
    withControls.T_EXTRA = "\f08:05:00\x1b";
    withControls.H_MENOR = "\u0085\u009b";  // C1 controls: NEL and CSI
    const std::vector<std::pair<calc::CardRow, std::optional<std::string>>> cards = {
        {testcards::finalizada(), testcards::kEmpresa},
        {testcards::vazia(), std::nullopt},
        {testcards::nomeLongo(), ""},
        {withControls, "Empresa\r\n\x0c"},
    };
    for (const auto& [row, empresa] : cards) {
        const std::string card = print::cardLayout(row, empresa);
        SCOPED_TRACE(card);
        ASSERT_GE(card.size(), 2u);
        EXPECT_EQ(card.substr(card.size() - 2), "\r\n");
        EXPECT_EQ(printedLines(card).size(), 21u);
        std::size_t crlf = 0;
        for (std::size_t i = 0; i < card.size(); ++i) {
            const auto b = static_cast<unsigned char>(card[i]);
            if (b == '\r') {
                ASSERT_LT(i + 1, card.size());
                EXPECT_EQ(card[i + 1], '\n') << "CR without LF at byte " << i;
                ++crlf;
                ++i;
            } else {
                EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "control byte " << int(b) << " at " << i;
            }
        }
        EXPECT_EQ(crlf, 21u);
    }
}

// A control character in a value prints as "?", in its place, so the line keeps its shape.
TEST(CardLayout, ControlCharactersInValuesPrintAsQuestionMarks) {
    calc::CardRow row = testcards::vazia();
    row.NOME = "Ana\tMaria\r\n";
    row.MES = "Maio\x1b";
    const std::string card = print::cardLayout(row, "Bar\fdo Zé");
    EXPECT_EQ(line(card, 1), std::string(46, ' ') + "Bar?do Z\xE9");
    EXPECT_EQ(line(card, 2), "Nome: Ana?Maria??                  mes de apuracao: Maio?");
}

// The heading and the columns of a finalized card, as the column table gives them.
TEST(CardLayout, FinalizedCardKeepsItsColumns) {
    const std::string card = print::cardLayout(testcards::finalizada(), testcards::kEmpresa);
    const std::string heading = line(card, 3);
    EXPECT_EQ(heading.size(), 102u);
    EXPECT_EQ(columns(heading, 7, 10), "Dia:");
    EXPECT_EQ(columns(heading, 20, 29), "H. Noturna");
    EXPECT_EQ(columns(heading, 41, 47), "H.Extra");
    EXPECT_EQ(columns(heading, 62, 65), "Dia:");
    EXPECT_EQ(columns(heading, 75, 84), "H. Noturna");
    EXPECT_EQ(columns(heading, 96, 102), "H.Extra");

    for (int k = 1; k <= 15; ++k) {
        SCOPED_TRACE("day " + std::to_string(k));
        const std::string l = line(card, 3 + k);
        ASSERT_EQ(l.size(), 102u);
        const std::string left = std::to_string(k);
        EXPECT_EQ(columns(l, 1, 8), std::string(8 - left.size(), ' ') + left);
        EXPECT_EQ(columns(l, 9, 21), std::string(13, ' '));
        EXPECT_EQ(at(l, 24), ':');  // night hours in 22 to 29
        EXPECT_EQ(columns(l, 30, 39), std::string(10, ' '));
        EXPECT_EQ(at(l, 42), ':');  // extra hours in 40 to 47
        EXPECT_EQ(columns(l, 48, 61), std::string(14, ' '));
        EXPECT_EQ(columns(l, 62, 63), std::to_string(k + 15));
        EXPECT_EQ(columns(l, 64, 76), std::string(13, ' '));
        EXPECT_EQ(at(l, 79), ':');  // night hours in 77 to 84
        EXPECT_EQ(columns(l, 85, 94), std::string(10, ' '));
        EXPECT_EQ(at(l, 97), ':');  // extra hours in 95 to 102
    }
    EXPECT_EQ(columns(line(card, 5), 22, 29), "01:30:00");    // night of day 2
    EXPECT_EQ(columns(line(card, 5), 40, 47), "02:00:00");    // extra of day 2
    EXPECT_EQ(columns(line(card, 13), 22, 29), "07:00:00");   // night of day 10
    EXPECT_EQ(columns(line(card, 18), 40, 47), "01:10:00");   // extra of day 15
    EXPECT_EQ(columns(line(card, 4), 77, 84), "02:15:00");    // night of day 16
    EXPECT_EQ(columns(line(card, 5), 95, 102), "00:50:00");   // extra of day 17
    EXPECT_EQ(columns(line(card, 17), 95, 102), "03:05:00");  // extra of day 29
    EXPECT_EQ(columns(line(card, 18), 77, 84), "05:00:00");   // night of day 30
    EXPECT_EQ(line(card, 19), "      31             03:20:00          01:00:00");
}

// A card without values prints 0 for every day; 0 has one digit, so on the lines of days 10
// to 15 and 31 the left 0 stands in column 7 and moves the rest of the line one column left.
TEST(CardLayout, NullDaysMoveTheirLineLeft) {
    const std::string card = print::cardLayout(testcards::vazia(), testcards::kEmpresa);
    for (int n = 4; n <= 19; ++n) {
        SCOPED_TRACE("line " + std::to_string(n));
        const std::string l = line(card, n);
        const bool shifted = n >= 13;  // days 10 to 15 and 31 have one blank less
        const std::size_t zero = shifted ? 7 : 8;
        EXPECT_EQ(columns(l, 1, zero), std::string(zero - 1, ' ') + "0");
        EXPECT_EQ(columns(l, zero + 14, zero + 21), "00:00:00");
        EXPECT_EQ(columns(l, zero + 32, zero + 39), "00:00:00");
        if (n == 19) {
            EXPECT_EQ(l.size(), zero + 39);
            continue;
        }
        // The right 0 in column 62 (61 on a shifted line), where a right day ends in 63.
        const std::size_t rightZero = zero + 54;
        EXPECT_EQ(rightZero, shifted ? 61u : 62u);
        EXPECT_EQ(columns(l, zero + 40, rightZero), std::string(14, ' ') + "0");
        EXPECT_EQ(columns(l, rightZero + 14, rightZero + 21), "00:00:00");
        EXPECT_EQ(columns(l, rightZero + 32, rightZero + 39), "00:00:00");
        EXPECT_EQ(l.size(), rightZero + 39);
    }
    EXPECT_EQ(line(card, 2), "Nome:                   mes de apuracao: ");
    EXPECT_EQ(line(card, 20), "Total de Horas Noturnas:              Total de Horas Extras:  ");
    EXPECT_EQ(line(card, 21), "Total de Horas Trabalhadas:          Total de Horas a Menor: ");
}

// Columns count characters: a 40-character name with accents takes 40 columns.
TEST(CardLayout, FortyCharacterNamePutsTheMonthLabelInColumn65) {
    const std::string l = line(print::cardLayout(testcards::nomeLongo(), testcards::kEmpresa), 2);
    EXPECT_EQ(columns(l, 65, 81), "mes de apuracao: ");
    EXPECT_EQ(columns(l, 47, 64), std::string(18, ' '));
    EXPECT_EQ(columns(l, 82, 89), "Dezembro");
    EXPECT_EQ(l.size(), 89u);
}

TEST(CardLayout, NoCompanyNameLeaves46Blanks) {
    for (const auto& empresa : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        EXPECT_EQ(line(print::cardLayout(testcards::finalizada(), empresa), 1),
                  std::string(46, ' '));
    }
}

TEST(CardLayout, TextsArePrintedInWindows1252) {
    calc::CardRow row = testcards::vazia();
    row.NOME = "Zoë Łukasz Núñez";  // Ł is not in Windows-1252
    row.MES = "Março";
    const std::string card = print::cardLayout(row, "Café & Cia €");
    EXPECT_EQ(line(card, 1), std::string(46, ' ') + "Caf\xE9 & Cia \x80");
    EXPECT_EQ(line(card, 2),
              "Nome: Zo\xEB ?ukasz N\xFA\xF1"
              "ez                  mes de apuracao: Mar\xE7o");
}

// Values are written at their own length: nothing is cut to a column or filled to it.
TEST(CardLayout, LongerAndShorterValuesMoveTheRestOfTheLine) {
    calc::CardRow row = testcards::vazia();
    row.DIA[5 - 1] = 123;
    row.DIA[20 - 1] = -4;
    row.H_EXTRA[5 - 1] = calc::TimeValue::FromHMS(26, 15);  // whole days dropped: 02:15:00
    row.NOME = std::string(50, 'N');
    row.T_HDIURNA = "1234:05:00";
    row.H_MENOR = "";
    const std::string card = print::cardLayout(row, std::string(70, 'E'));
    EXPECT_EQ(line(card, 1), std::string(46, ' ') + std::string(70, 'E'));
    EXPECT_EQ(line(card, 2),
              "Nome: " + std::string(50, 'N') + std::string(18, ' ') + "mes de apuracao: ");
    EXPECT_EQ(line(card, 8),
              "       123             00:00:00          02:15:00"
              "              -4             00:00:00          00:00:00");
    EXPECT_EQ(line(card, 21),
              "Total de Horas Trabalhadas: 1234:05:00         Total de Horas a Menor: ");
}

}  // namespace
