#include "print/pdf/PdfCardWriter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestCards.h"
#include "export/ExportFile.h"
#include "print/CardLayout.h"
#include "tests/support/Files.h"
#include "tests/support/PdfTools.h"

namespace {

namespace fs = std::filesystem;

// A word as pdftotext places it on its page, in points from the top left corner.
struct PlacedWord {
    std::string text;
    double x = 0;
    double y = 0;
};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

std::string unescaped(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities) {
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
            text.replace(at, std::strlen(entity), plain);
        }
    }
    return text;
}

// Every word of every page, as pdftotext -bbox finds it.
std::vector<std::vector<PlacedWord>> placedWords(const fs::path& pdf) {
    const std::string html = testsupport::programOutput({"pdftotext", "-bbox", pdf.string(), "-"});
    const std::regex pageOrWord(
        R"re(<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="[-0-9.]+" yMax="[-0-9.]+">([^<]*)</word>)re");
    std::vector<std::vector<PlacedWord>> pages;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), pageOrWord);
         it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        if (m.str(0) == "<page ") {
            pages.emplace_back();
        } else {
            pages.back().push_back({unescaped(m.str(3)), std::stod(m.str(1)), std::stod(m.str(2))});
        }
    }
    return pages;
}

// A word of a printed line and the column (from 0, in characters) where it starts.
struct LineWord {
    std::string text;
    int column = 0;
};

std::vector<LineWord> wordsOf(const std::string& utf8Line) {
    std::vector<LineWord> words;
    int column = 0;
    for (std::size_t i = 0; i < utf8Line.size();) {
        const auto b = static_cast<unsigned char>(utf8Line[i]);
        const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (b == ' ') {
            ++column;
        } else if (i == 0 || utf8Line[i - 1] == ' ') {
            words.push_back({utf8Line.substr(i, length), column++});
        } else {
            words.back().text += utf8Line.substr(i, length);
            ++column;
        }
        i += length;
    }
    return words;
}

class PdfCardWriterTest : public testing::Test {
protected:
    fs::path Write(const std::vector<calc::CardRow>& cards,
                   const std::optional<std::string>& empresa, const std::string& name = "f.pdf") {
        const QByteArray pdf = print::cardsPdf(cards, empresa);
        const fs::path file = fs::path(folder_.path().toStdString()) / name;
        testsupport::writeBytes(file, std::string_view(pdf.constData(), pdf.size()));
        return file;
    }

    QTemporaryDir folder_;
};

// Each page holds three cards in the lines and columns of the dot-matrix printout: the words of
// each line where the printout puts them, one character's width apart, on the 66 lines of the
// page; a fourth card starts the next page.
TEST_F(PdfCardWriterTest, LaysTheCardsOutInTheLinesAndColumnsOfThePrintout) {
    const auto cards = testcards::quatroFichas();
    const fs::path pdf = Write(cards, testcards::kEmpresa);
    const auto pages = placedWords(pdf);
    ASSERT_EQ(pages.size(), 2u);

    // Column c starts at x0 + c * advance and line l at y0 + l * pitch; both from the heading.
    const auto heading = wordsOf(print::cardText(cards[0], testcards::kEmpresa)[2]);
    // The first and the last word of the first heading, the third line of the page.
    std::vector<double> lineYs;
    for (const auto& w : pages[0]) {
        lineYs.push_back(w.y);
    }
    std::sort(lineYs.begin(), lineYs.end());
    lineYs.erase(std::unique(lineYs.begin(), lineYs.end()), lineYs.end());
    ASSERT_GE(lineYs.size(), 4u);
    PlacedWord dia{"", 1e9, lineYs[2]};
    PlacedWord extra{"", -1e9, lineYs[2]};
    for (const auto& w : pages[0]) {
        if (w.y == lineYs[2]) {
            dia = w.x < dia.x ? w : dia;
            extra = w.x > extra.x ? w : extra;
        }
    }
    const double advance = (extra.x - dia.x) / (heading.back().column - heading.front().column);
    const double x0 = dia.x - heading.front().column * advance;
    const double headingY = dia.y;
    const double pitch = lineYs[3] - headingY;
    ASSERT_GT(advance, 4.0);
    ASSERT_GT(pitch, advance);

    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        std::vector<PlacedWord> expected;
        for (std::size_t c = 3 * p; c < std::min(cards.size(), 3 * p + 3); ++c) {
            const auto lines = print::cardText(cards[c], testcards::kEmpresa);
            for (int l = 0; l < print::kCardLines; ++l) {
                const int lineOfPage = static_cast<int>(c - 3 * p) * print::kCardLines + l;
                for (const auto& w : wordsOf(lines[l])) {
                    expected.push_back(
                        {w.text, x0 + w.column * advance, headingY + (lineOfPage - 2) * pitch});
                }
            }
        }
        auto actual = pages[p];
        const auto byPlace = [](const PlacedWord& a, const PlacedWord& b) {
            return std::tie(a.y, a.x) < std::tie(b.y, b.x);
        };
        std::sort(actual.begin(), actual.end(), byPlace);
        std::sort(expected.begin(), expected.end(), byPlace);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE("word " + expected[i].text);
            EXPECT_EQ(actual[i].text, expected[i].text);
            EXPECT_NEAR(actual[i].x, expected[i].x, 0.05);
            EXPECT_NEAR(actual[i].y, expected[i].y, 0.05);
        }
    }
}

// Three cards to a page, never one split: a page starts with a card and ends after a whole one.
TEST_F(PdfCardWriterTest, PutsThreeWholeCardsOnAPage) {
    const struct {
        int cards;
        int pages;
    } cases[] = {{0, 1}, {1, 1}, {3, 1}, {4, 2}, {6, 2}, {7, 3}, {31, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cards) + " cards");
        std::vector<calc::CardRow> cards;
        for (int i = 0; i < c.cards; ++i) {
            auto card = testcards::finalizada();
            card.NOME = "Funcionário " + std::to_string(i + 1);
            cards.push_back(card);
        }
        const fs::path pdf = Write(cards, testcards::kEmpresa);
        ASSERT_EQ(testsupport::pdfPageCount(pdf), c.pages);
        for (int p = 1; p <= c.pages; ++p) {
            const std::string text = testsupport::pdfText(pdf, p);
            const auto count = [&](const std::string& what) {
                int n = 0;
                for (auto at = text.find(what); at != std::string::npos;
                     at = text.find(what, at + 1)) {
                    ++n;
                }
                return n;
            };
            const int onPage = std::min(3, c.cards - 3 * (p - 1));
            EXPECT_EQ(count("Nome: "), onPage) << "page " << p;
            EXPECT_EQ(count("Total de Horas a Menor:"), onPage) << "page " << p;
            for (int i = 3 * (p - 1); i < 3 * (p - 1) + onPage; ++i) {
                EXPECT_NE(text.find("Nome: Funcionário " + std::to_string(i + 1) + " "),
                          std::string::npos)
                    << "card " << i + 1 << " on page " << p;
            }
        }
    }
}

// What Windows-1252 cannot print shows on the page: accents, letters of other alphabets and
// signs; control characters and broken UTF-8 show as "?", as on the dot-matrix printer.
TEST_F(PdfCardWriterTest, ShowsEveryStoredCharacter) {
    auto card = testcards::finalizada();
    card.NOME = "Łukasz Żółć ✓ € ☃ Ωμέγα";
    card.MES = "Março";
    card.T_EXTRA = "08:05\t00";
    card.H_MENOR = std::string("00:\xff") + "00\x1b";
    const fs::path pdf = Write({card}, "Açaí & Irmãos <Ltda>");
    const std::string text = testsupport::pdfText(pdf);
    EXPECT_NE(text.find("Açaí & Irmãos <Ltda>"), std::string::npos) << text;
    EXPECT_NE(text.find("Nome: Łukasz Żółć ✓ € ☃ Ωμέγα"), std::string::npos) << text;
    EXPECT_NE(text.find("mes de apuracao: Março"), std::string::npos) << text;
    EXPECT_NE(text.find("Total de Horas Extras: 08:05?00"), std::string::npos) << text;
    EXPECT_NE(text.find("Total de Horas a Menor: 00:?00?"), std::string::npos) << text;
}

// One page of a PDF drawn by poppler (pdftoppm), in grey, at `dpi` dots per inch.
QImage pageImage(const fs::path& pdf, int page, int dpi) {
    const fs::path png = pdf.parent_path() / ("página " + std::to_string(page));
    testsupport::programOutput({"pdftoppm", "-gray", "-png", "-singlefile", "-r",
                                std::to_string(dpi), "-f", std::to_string(page), "-l",
                                std::to_string(page), pdf.string(), png.string()});
    QImage image(QString::fromStdString(png.string() + ".png"));
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// The dark dots of a picture, as a set of their places.
std::vector<bool> inkOf(const QImage& image) {
    std::vector<bool> ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ink.push_back(qGray(image.pixel(x, y)) < 128);
        }
    }
    return ink;
}

// A name in Japanese, with emoji and symbols: every character is drawn, and the file's text
// reads back as it was typed, on the name's line, the company's and the month's.
TEST_F(PdfCardWriterTest, DrawsAndReadsBackNamesInOtherScriptsAndEmoji) {
    auto card = testcards::finalizada();
    card.NOME = "山田 花子 😀👍 テスト ✓ 한국 Zé";
    card.MES = "三月 🌸";
    const std::string empresa = "株式会社 田中 🍣";
    const fs::path pdf = Write({card}, empresa);
    const std::string text = testsupport::pdfText(pdf);
    EXPECT_NE(text.find(empresa), std::string::npos) << text;
    EXPECT_NE(text.find("Nome: " + *card.NOME), std::string::npos) << text;
    EXPECT_NE(text.find("mes de apuracao: " + *card.MES), std::string::npos) << text;
    // Still the pages' own fonts, embedded.
    const std::string fonts = testsupport::pdfFonts(pdf);
    for (const char* font : {"DejaVuSansMono", "NotoSansMonoCJK", "Symbola"}) {
        EXPECT_NE(fonts.find(font), std::string::npos) << fonts;
    }
}

// Wide letters take more room than the printout's columns: a line that would run past the right
// margin is narrowed to end within it, and still reads back whole.
TEST_F(PdfCardWriterTest, ALineOfWideLettersStaysWithinThePage) {
    auto card = testcards::finalizada();
    card.NOME = repeat("漢", 40);
    card.MES = "十二月";
    const fs::path pdf = Write({card}, repeat("株", 40));
    const std::string html = testsupport::programOutput({"pdftotext", "-bbox", pdf.string(), "-"});
    const std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="[-0-9.]+" xMax="([-0-9.]+)")re");
    const double pointsPerMm = 72 / 25.4;
    double right = 0;
    double left = 1e9;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word);
         it != std::sregex_iterator(); ++it) {
        left = std::min(left, std::stod((*it).str(1)));
        right = std::max(right, std::stod((*it).str(2)));
    }
    EXPECT_GE(left, 12 * pointsPerMm - 0.5);
    EXPECT_LE(right, (210 - 12) * pointsPerMm + 0.5);
    const std::string text = testsupport::pdfText(pdf);
    EXPECT_NE(text.find("Nome: " + *card.NOME), std::string::npos) << text;
    EXPECT_NE(text.find("mes de apuracao: 十二月"), std::string::npos) << text;
    EXPECT_NE(text.find(repeat("株", 40)), std::string::npos) << text;
}

// Each character is drawn as its own glyph: on the page where a card's name stands, there is
// ink, and not the box of a character that no font has.
TEST_F(PdfCardWriterTest, DrawsEveryCharacterOfTheNameWithAGlyphOfItsOwn) {
    const std::vector<std::string> drawn = {"山", "田", "テ", "한", "😀", "👍", "🌸", "✓"};
    const std::string noFont = "\U0010FFFD";  // a private character no font has
    std::vector<calc::CardRow> cards;
    for (const std::string& name : drawn) {
        cards.push_back(testcards::finalizada());
        cards.back().NOME = name;
    }
    cards.push_back(testcards::finalizada());
    cards.back().NOME = noFont;
    const fs::path pdf = Write(cards, "");

    // Where the name of card c stands: line 1 of the card, from column 6, two columns wide.
    constexpr int kDpi = 300;
    const double dotsPerMm = kDpi / 25.4;
    const double pitch = (297.0 - 24.0) / print::PdfCardWriter::kLinesPerPage * dotsPerMm;
    const double advance = (210.0 - 24.0) / print::PdfCardWriter::kColumns * dotsPerMm;
    std::vector<QImage> pages;
    const auto nameOf = [&](std::size_t c) {
        const int page = static_cast<int>(c / 3);
        while (static_cast<int>(pages.size()) <= page) {
            pages.push_back(pageImage(pdf, static_cast<int>(pages.size()) + 1, kDpi));
        }
        const double top = 12.0 * dotsPerMm + (static_cast<int>(c % 3) * 21 + 1) * pitch;
        const double left = 12.0 * dotsPerMm + 6 * advance;
        return inkOf(pages[page].copy(QRectF(left, top, 2 * advance, pitch).toRect()));
    };
    const std::vector<bool> box = nameOf(drawn.size());
    const auto count = [](const std::vector<bool>& ink) {
        return std::count(ink.begin(), ink.end(), true);
    };
    for (std::size_t c = 0; c < drawn.size(); ++c) {
        SCOPED_TRACE(drawn[c]);
        const std::vector<bool> ink = nameOf(c);
        ASSERT_EQ(ink.size(), box.size());
        EXPECT_GT(count(ink), static_cast<long>(ink.size() / 100)) << "nothing drawn";
        std::size_t differ = 0;
        for (std::size_t i = 0; i < ink.size(); ++i) {
            differ += ink[i] != box[i] ? 1 : 0;
        }
        EXPECT_GT(differ, ink.size() / 20) << "drawn as the box of a missing character";
    }
}

// The font travels inside the file, so the pages look the same on every printer and viewer.
TEST_F(PdfCardWriterTest, EmbedsItsMonospacedFont) {
    const fs::path pdf = Write({testcards::finalizada()}, testcards::kEmpresa);
    const std::string fonts = testsupport::pdfFonts(pdf);
    std::istringstream lines(fonts);
    int listed = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("name") || line.starts_with("---")) {
            continue;
        }
        ++listed;
        EXPECT_NE(line.find("DejaVuSansMono"), std::string::npos) << fonts;
        EXPECT_NE(line.find(" yes "), std::string::npos) << "not embedded: " << fonts;
    }
    EXPECT_EQ(listed, 1) << fonts;
    const QByteArray bytes = print::cardsPdf(std::vector{testcards::finalizada()}, "");
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
}

// A sink that fails stops the document with the sink's own failure, whenever it comes, and
// never crashes; a document abandoned unfinished gives the sink nothing more.
TEST_F(PdfCardWriterTest, ReportsTheSinkFailure) {
    for (const int failAt : {1, 2, 3, 5}) {
        SCOPED_TRACE("failing write " + std::to_string(failAt));
        int writes = 0;
        std::string received;
        print::PdfCardWriter writer(
            [&](std::string_view bytes) {
                if (++writes >= failAt) {
                    throw std::runtime_error("a impressora parou");
                }
                received += bytes;
            },
            testcards::kEmpresa);
        std::string failure;
        try {
            for (int i = 0; i < 30; ++i) {
                writer.AddCard(testcards::finalizada());
            }
            writer.Finish();
        } catch (const std::runtime_error& e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, "a impressora parou");
        EXPECT_LT(writer.CardsWritten(), 30u);
        EXPECT_THROW(writer.AddCard(testcards::finalizada()), std::runtime_error);
    }

    std::string received;
    std::size_t beforeTheEnd = 0;
    {
        print::PdfCardWriter abandoned([&](std::string_view bytes) { received += bytes; },
                                       testcards::kEmpresa);
        abandoned.AddCard(testcards::finalizada());
        beforeTheEnd = received.size();
    }
    EXPECT_EQ(received.size(), beforeTheEnd);
    EXPECT_EQ(received.find("%%EOF"), std::string::npos);
}

// "Salvar em PDF": the pages written through a file that appears only whole, read back.
TEST_F(PdfCardWriterTest, SavesTheSamePagesAsAFile) {
    const fs::path file = fs::path(folder_.path().toStdString()) / "Fichas de março.pdf";
    const auto cards = testcards::quatroFichas();
    {
        exporting::ExportFile pdf(file);
        print::PdfCardWriter writer([&](std::string_view b) { pdf.Write(b); }, testcards::kEmpresa);
        for (const auto& card : cards) {
            writer.AddCard(card);
        }
        writer.Finish();
        EXPECT_FALSE(fs::exists(file));
        pdf.Commit();
    }
    const QByteArray inMemory = print::cardsPdf(cards, testcards::kEmpresa);
    EXPECT_EQ(fs::file_size(file), static_cast<std::uintmax_t>(inMemory.size()));
    EXPECT_EQ(testsupport::pdfPageCount(file), 2);
    const std::string text = testsupport::pdfText(file);
    for (const char* expected : {"Nome: José Antônio Conceição", "Nome: JOSÉ ANTÔNIO CONCEIÇÃO",
                                 "Total de Horas Trabalhadas: 152:40:00"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
}

}  // namespace
