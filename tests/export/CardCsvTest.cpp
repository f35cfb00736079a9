#include "export/CardCsv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>
#include "TestCards.h"
#include "tests/support/CsvCells.h"
#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;
using exporting::CsvLayout;
using Table = std::vector<std::vector<std::string>>;
using testsupport::csvCells;
using testsupport::fileContents;
using testsupport::namesIn;

// Starts from the finished sample card, so totals a test doesn't set keep that card's values, such
// as 19:50:00 night hours.
exporting::ExportCard card(int controle, std::string nome, std::string mes) {
    exporting::ExportCard c{controle, testcards::finalizada()};
    c.card.NOME = std::move(nome);
    c.card.MES = std::move(mes);
    return c;
}

class CardCsvTest : public testing::Test {
protected:
    // The process id keeps test programs running at the same time apart. Tests within one process
    // share this path, so TearDown must empty it before the next one lists the folder.
    fs::path folder = fs::temp_directory_path() / ("dalvek-csv-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }
};

TEST(ReducedNightHours, CountsHoursOf52MinutesAnd30Seconds) {
    // A reduced hour lasts 52.5 minutes, so clock time is multiplied by 60/52.5 = 8/7 and rounded
    // to the nearest minute: 19:50 is 1190 minutes, and 1190 * 8/7 = 1360, or 22:40. Whole seconds
    // never land exactly on half a minute, as that would take 26.25 seconds, so 26 and 27 are the
    // closest cases on either side.
    const std::pair<const char*, const char*> exact[] = {
        {"07:00:00", "08:00"},   {"52:30:00", "60:00"}, {"00:00:00", "00:00"},
        {"00:07:00", "00:08"},   {"03:30", "04:00"},    {"105:00:00", "120:00"},
        {"01:00:00", "01:09"},    // 68.57 minutes
        {"00:01:00", "00:01"},    // 1.14
        {"00:04:00", "00:05"},    // 4.57
        {"19:50:00", "22:40"},    // 1360 exactly
        {"152:40:00", "174:29"},  // 10468.57
        {"00:00:27", "00:01"},    // 30.86 seconds
        {"00:00:26", "00:00"},    // 29.71 seconds
    };
    for (const auto& [clock, reduced] : exact) {
        EXPECT_EQ(exporting::reducedNightHours(clock), reduced) << clock;
    }
    // Minutes and seconds need exactly two digits below 60; seconds may be left out, but signs,
    // blanks and further parts are refused. The result is nullopt and not "00:00", so unreadable
    // text can't pass for zero hours.
    for (const char* notATime :
         {"", "abc", "7", "07", "07:0", "07:000", "07:60:00", "07:00:60", "-1:00:00", "+1:00:00",
          " 07:00:00", "07:00:00 ", "07:00:00:00", "1234567890:00", ":30"}) {
        EXPECT_EQ(exporting::reducedNightHours(notATime), std::nullopt) << notATime;
    }
}

TEST(CsvField, QuotesOnlyWhatASpreadsheetWouldMisread) {
    // The separator is ";", which is why a comma stays bare. Quotes inside a quoted field are
    // doubled, and a blank or tab at either end is quoted to keep it part of the text.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"José", "José"},
        {"a,b", "a,b"},
        {"Silva; Filho", "\"Silva; Filho\""},
        {"O \"Zé\"", "\"O \"\"Zé\"\"\""},
        {"linha\r\noutra", "\"linha\r\noutra\""},
        {" Ana", "\" Ana\""},
        {"Ana ", "\"Ana \""},
        {"Ana\t", "\"Ana\t\""},
    };
    for (const auto& [text, field] : cases) {
        EXPECT_EQ(exporting::csvField(text), field) << text;
    }
    // Text starting with =, +, - or @ would be taken for a formula, so an apostrophe goes in front
    // before the quoting is applied. Only the first character counts: the hyphen in "Ana-Maria"
    // changes nothing.
    EXPECT_EQ(exporting::csvTextField("=HYPERLINK(\"x\")"), "\"'=HYPERLINK(\"\"x\"\")\"");
    EXPECT_EQ(exporting::csvTextField("+55"), "'+55");
    EXPECT_EQ(exporting::csvTextField("-"), "'-");
    EXPECT_EQ(exporting::csvTextField("@soma"), "'@soma");
    EXPECT_EQ(exporting::csvTextField("Ana-Maria"), "Ana-Maria");
}

// The file a spreadsheet opens: byte-order mark, CR LF, and every cell as stored, accents,
// quotes and ";" inside names included, read back by Python's csv module.
TEST_F(CardCsvTest, ASpreadsheetReadsEveryCardCellByCell) {
    std::vector<exporting::ExportCard> cards = {
        card(1, "José Antônio Conceição", "Março"),
        card(2, "Maria \"Mariazinha\" D'Ávila", "Abril"),
        card(3, "Souza; Filho", "Maio"),
        card(7, " Łukasz Żółć ", "Junho"),
        {std::nullopt, testcards::vazia()},
        card(9, "=1+1", "Julho"),
    };
    cards[1].card.T_HNOTURNA = "07:00:00";
    cards[2].card.T_HNOTURNA = "52:30:00";
    cards[3].card.T_HNOTURNA = "quebrado";

    const fs::path file = folder / "fichas.csv";
    exporting::CardCsvExport csv(file, CsvLayout::Cards);
    for (const auto& c : cards) {
        csv.Add(c);
    }
    ASSERT_TRUE(csv.Commit());

    const std::string bytes = fileContents(file);
    ASSERT_TRUE(
        bytes.starts_with("\xEF\xBB\xBF"
                          "Ficha;Nome;Mês;"))
        << bytes.substr(0, 40);
    for (std::size_t at = bytes.find('\n'); at != std::string::npos;
         at = bytes.find('\n', at + 1)) {
        EXPECT_EQ(bytes[at - 1], '\r') << "a line ends without CR at byte " << at;
    }

    const Table expected = {
        {"Ficha", "Nome", "Mês", "Horas Trabalhadas", "Horas Extras", "Horas Noturnas",
         "Horas a Menor", "Horas Noturnas Reduzidas"},
        {"1", "José Antônio Conceição", "Março", "152:40:00", "08:05:00", "19:50:00", "00:00:00",
         "22:40"},
        {"2", "Maria \"Mariazinha\" D'Ávila", "Abril", "152:40:00", "08:05:00", "07:00:00",
         "00:00:00", "08:00"},
        {"3", "Souza; Filho", "Maio", "152:40:00", "08:05:00", "52:30:00", "00:00:00", "60:00"},
        {"7", " Łukasz Żółć ", "Junho", "152:40:00", "08:05:00", "quebrado", "00:00:00", ""},
        {"", "", "", "", "", "", "", ""},
        {"9", "'=1+1", "Julho", "152:40:00", "08:05:00", "19:50:00", "00:00:00", "22:40"},
    };
    EXPECT_EQ(csvCells(file), expected);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"fichas.csv"});
}

// One row per card and saved day, in day order; days never saved have none.
TEST_F(CardCsvTest, DaysGiveOneRowPerSavedDay) {
    exporting::ExportCard one{4, {}};
    one.card.NOME = "Ana; Souza";
    one.card.MES = "Março";
    one.card.H_EXTRA[2 - 1] = calc::TimeValue::FromHMS(1, 30);
    one.card.H_NOTURNA[2 - 1] = calc::TimeValue::FromHMS(0, 45);
    one.card.H_EXTRA[31 - 1] = calc::TimeValue::FromHMS(0, 0);
    one.card.H_NOTURNA[31 - 1] = calc::TimeValue::FromHMS(0, 0);
    one.card.H_NOTURNA[15 - 1] = calc::TimeValue::FromHMS(7, 0);  // extra hours lost: empty
    exporting::ExportCard none{5, testcards::vazia()};

    // The days kept beside the card give the daily hours and the times typed; a day saved into
    // the row but not kept (stored before the days were kept) has them empty.
    calc::CardDays kept;
    calc::StoredDay two;
    two.day = 2;
    two.diaria = calc::TimeValue::FromHMS(8, 0);
    two.e1p = calc::TimeValue::FromHMS(22, 0);
    two.s1p = calc::TimeValue::FromHMS(2, 0);
    two.e2p = calc::TimeValue::FromHMS(3, 0);
    two.s2p = calc::TimeValue::FromHMS(7, 30);
    calc::StoredDay last = two;
    last.day = 31;
    last.diaria = calc::TimeValue::FromHMS(6, 0);
    last.e1p = last.s1p = last.e2p = last.s2p = calc::TimeValue();
    kept.days = {two, last};

    const fs::path file = folder / "dias.csv";
    exporting::CardCsvExport csv(file, CsvLayout::Days);
    csv.Add(one, kept);
    csv.Add(none);
    ASSERT_TRUE(csv.Commit());

    const Table expected = {
        {"Ficha", "Nome", "Mês", "Dia", "Horas Extras", "Horas Noturnas", "Horas Diárias",
         "Entrada 1", "Saída 1", "Entrada 2", "Saída 2"},
        {"4", "Ana; Souza", "Março", "2", "01:30:00", "00:45:00", "08:00:00", "22:00:00",
         "02:00:00", "03:00:00", "07:30:00"},
        {"4", "Ana; Souza", "Março", "15", "", "07:00:00", "", "", "", "", ""},
        {"4", "Ana; Souza", "Março", "31", "00:00:00", "00:00:00", "06:00:00", "00:00:00",
         "00:00:00", "00:00:00", "00:00:00"},
    };
    EXPECT_EQ(csvCells(file), expected);
}

// With no card there is nothing to write, and no file is made.
TEST_F(CardCsvTest, NoCardsMakeNoFile) {
    for (const auto layout : {CsvLayout::Cards, CsvLayout::Days}) {
        exporting::CardCsvExport csv(folder / "vazio.csv", layout);
        EXPECT_FALSE(csv.Commit());
        EXPECT_EQ(csv.Cards(), 0u);
        // The export is still alive at this point, so neither its constructor nor Commit may have
        // left a file, even one its destructor would remove.
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

}  // namespace

namespace {

// The columns the office's options add, per option: none for the movable days alone, the
// remarks of the days for the alerts alone, the figures (the reduced night hours only with their
// option, no DSR for a day) and the notes for an option that changes a figure.
TEST(CsvHeader, GainsTheColumnsOfTheOptionsThatAreOn) {
    const std::string cards =
        "Ficha;Nome;Mês;Horas Trabalhadas;Horas Extras;Horas Noturnas;Horas a Menor;Horas "
        "Noturnas Reduzidas";
    const std::string days =
        "Ficha;Nome;Mês;Dia;Horas Extras;Horas Noturnas;Horas Diárias;"
        "Entrada 1;Saída 1;Entrada 2;Saída 2";
    const rules::Options calendarOnly{.goodFriday = false, .corpusChristi = true};
    for (const rules::Options& off : {rules::Options{}, calendarOnly}) {
        EXPECT_EQ(exporting::csvHeader(CsvLayout::Cards, off), cards + "\r\n");
        EXPECT_EQ(exporting::csvHeader(CsvLayout::Days, off), days + "\r\n");
    }
    const rules::Options alerts{.alerts = true};
    EXPECT_EQ(exporting::csvHeader(CsvLayout::Cards, alerts), cards + "\r\n");
    EXPECT_EQ(exporting::csvHeader(CsvLayout::Days, alerts), days + ";Observações (regras)\r\n");
    const rules::Options dsr{.dsrReflex = true};
    EXPECT_EQ(exporting::csvHeader(CsvLayout::Cards, dsr),
              cards +
                  ";Horas Normais (regras);Horas Extras 50% (regras);Horas 100% (regras);Horas "
                  "Noturnas (regras);Horas a Menor (regras);Reflexo no DSR (regras);Observações "
                  "(regras)\r\n");
    EXPECT_EQ(exporting::csvHeader(CsvLayout::Days, rules::Options{.reducedNightHour = true}),
              days +
                  ";Horas Normais (regras);Horas Extras 50% (regras);Horas 100% (regras);Horas "
                  "Noturnas (regras);Horas Noturnas Reduzidas (regras);Horas a Menor "
                  "(regras);Observações (regras)\r\n");
}

// A card's added cells are its figures under the options, "hh:mm", and its notes as a text a
// spreadsheet never takes for a formula; its own cells are those it has without the options.
TEST(CsvRows, AddTheCardsFiguresUnderTheOptions) {
    const exporting::ExportCard c = card(4, "Ana", "Março");
    rules::CardPayroll payroll;
    payroll.totals.ordinary = calc::TimeValue::FromHMS(152, 40);
    payroll.totals.hours100 = calc::TimeValue::FromHMS(8, 0);
    payroll.totals.dsr = calc::TimeValue::FromHMS(3, 48);
    payroll.notes = {"=nota"};
    const rules::Options options{.sundaysAndHolidaysAt100 = true};
    const std::string own = exporting::csvRows(c, CsvLayout::Cards);
    const std::string ruled =
        exporting::csvRows(c, CsvLayout::Cards, std::nullopt, options, &payroll);
    ASSERT_EQ(ruled.substr(0, own.size() - 2), own.substr(0, own.size() - 2));
    EXPECT_EQ(ruled.substr(own.size() - 2), ";152:40;00:00;08:00;00:00;00:00;03:48;'=nota\r\n");
    // Without the card's figures, the added cells are empty.
    EXPECT_EQ(exporting::csvRows(c, CsvLayout::Cards, std::nullopt, options).substr(own.size() - 2),
              ";;;;;;;\r\n");
}

}  // namespace
