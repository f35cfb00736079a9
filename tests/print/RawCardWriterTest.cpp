#include "print/RawCardWriter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestCards.h"
#include "print/CardLayout.h"
#include "print/Windows1252.h"

namespace {

// The whole printout in one stream is byte for byte the printout of the golden file.
TEST(RawCardWriter, WritesTheGoldenPrintout) {
    std::string bytes;
    print::RawCardWriter writer([&](std::string_view b) { bytes += b; }, testcards::kEmpresa);
    for (const auto& card : testcards::quatroFichas()) {
        writer.AddCard(card);
    }
    writer.Finish();
    EXPECT_EQ(testcards::printedLines(bytes),
              testcards::printedLines(testcards::readGolden("quatro-fichas.txt")));
    EXPECT_EQ(bytes, testcards::readGolden("quatro-fichas.txt"));
    EXPECT_EQ(writer.CardsWritten(), 4u);
}

// Card by card, with the three empty lines after every third, however long the printout.
TEST(RawCardWriter, SendsEachCardAsItComes) {
    std::vector<std::string> pieces;
    print::RawCardWriter writer([&](std::string_view b) { pieces.emplace_back(b); }, "Empresa");
    const auto card = testcards::finalizada();
    for (int i = 0; i < 301; ++i) {
        writer.AddCard(card);
    }
    ASSERT_EQ(pieces.size(), 301u);
    const std::string one = print::cardLayout(card, "Empresa");
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        ASSERT_EQ(pieces[i], (i + 1) % 3 == 0 ? one + "\r\n\r\n\r\n" : one) << "card " << i + 1;
    }
}

// A refused card is not counted, and the failure is the sink's own.
TEST(RawCardWriter, StopsAtTheSinkFailure) {
    int calls = 0;
    print::RawCardWriter writer(
        [&](std::string_view) {
            if (++calls == 3) {
                throw std::runtime_error("sem papel");
            }
        },
        testcards::kEmpresa);
    writer.AddCard(testcards::finalizada());
    writer.AddCard(testcards::finalizada());
    try {
        writer.AddCard(testcards::finalizada());
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "sem papel");
    }
    EXPECT_EQ(writer.CardsWritten(), 2u);
}

// The text lines are the printed lines before the Windows-1252 conversion: the same lines,
// with the stored texts as they are.
TEST(CardText, IsThePrintoutBeforeItsConversion) {
    const std::vector<std::pair<calc::CardRow, std::optional<std::string>>> cards = {
        {testcards::finalizada(), testcards::kEmpresa},
        {testcards::vazia(), std::nullopt},
        {testcards::nomeLongo(), "Łódź ✓"},
    };
    for (const auto& [row, empresa] : cards) {
        const auto text = print::cardText(row, empresa);
        const auto printed = testcards::printedLines(print::cardLayout(row, empresa));
        ASSERT_EQ(printed.size(), text.size());
        for (std::size_t l = 0; l < text.size(); ++l) {
            EXPECT_EQ(print::toWindows1252(text[l]), printed[l]) << "line " << l + 1;
        }
    }
    auto card = testcards::finalizada();
    card.NOME = "Łukasz ✓";
    EXPECT_EQ(print::cardText(card, "Açaí")[0], std::string(46, ' ') + "Açaí");
    EXPECT_TRUE(print::cardText(card, "")[1].starts_with("Nome: Łukasz ✓ "));
}

}  // namespace
