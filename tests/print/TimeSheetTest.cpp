// The monthly time sheet as a person reads it: its texts line by line, and the PDF page drawn
// from them read back by pdftotext in its layout mode, one A4 page per card.
#include "print/pdf/TimeSheet.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/CardSums.h"
#include "calc/DayCalculation.h"
#include "calc/TimeText.h"
#include "tests/support/Files.h"
#include "tests/support/PdfTools.h"

namespace {

namespace fs = std::filesystem;
using print::TimeSheetCard;
using print::TimeSheetText;

calc::TimeValue t(const char* text) {
    return *calc::parseTimeText(text);
}

struct Typed {
    int dia;
    const char* diaria;
    const char* e1p;
    const char* s1p;
    const char* e2p;
    const char* s2p;
};

// A card as the page finalizes it: its row, with the totals, and its days.
TimeSheetCard finalizedCard(std::int64_t controle, const std::string& nome, const std::string& mes,
                            std::optional<int> year, const std::vector<Typed>& typed) {
    calc::CalcState s;
    TimeSheetCard card;
    card.controle = controle;
    for (const Typed& d : typed) {
        s.dia = static_cast<std::uint8_t>(d.dia);
        calc::CalculateDay(s, t(d.diaria), t(d.e1p), t(d.s1p), t(d.e2p), t(d.s2p),
                           [] { return true; });
        calc::saveDayIntoArrays(s);
        card.row.H_EXTRA[static_cast<std::size_t>(d.dia - 1)] = s.hextra;
        card.row.H_NOTURNA[static_cast<std::size_t>(d.dia - 1)] = s.hnoturna;
    }
    calc::sumCardTotals(s);
    const calc::CardTotalTexts totals = calc::cardTotalTexts(s);
    card.row.NOME = nome;
    card.row.MES = mes;
    card.row.T_EXTRA = totals.extra;
    card.row.T_HNOTURNA = totals.noturna;
    card.row.T_HDIURNA = totals.trab;
    card.row.H_MENOR = totals.menor;
    card.days = calc::CardDays{year, "", s.savedDays};
    return card;
}

const std::vector<Typed> kMarch = {
    {1, "08:00", "08:00", "12:00", "13:00", "17:00"},  // a Monday in 2027
    {2, "08:00", "08:00", "12:00", "13:00", "18:30"},  // extra hours
    {3, "08:00", "22:00", "02:00", "03:00", "06:00"},  // a night shift
    {4, "08:00", "08:00", "12:00", "13:00", "15:00"},  // short
};

// Writes the sheets into a file of the test's own; the page's picture goes to the screenshots.
class Sheets : public ::testing::Test {
  protected:
    fs::path Write(const std::vector<TimeSheetCard>& cards,
                   const std::optional<std::string>& company, const char* name) {
        const fs::path pdf = fs::path(dir.path().toStdString()) / (std::string(name) + ".pdf");
        testsupport::writeBytes(pdf, print::timeSheetsPdf(cards, company).toStdString());
        return pdf;
    }
    QTemporaryDir dir;
};

TEST(TimeSheetText, SaysWhatTheCardKeeps) {
    TimeSheetCard card = finalizedCard(12, "Maria José", "Março", 2027, kMarch);
    card.days->cpfPis = "12345678909";
    card.remarks.resize(3);
    card.remarks[2] = "noite";
    const TimeSheetText text = print::timeSheetText(card, "Padaria Pão Quente Ltda.");
    EXPECT_EQ(text.title, "ESPELHO DE PONTO");
    EXPECT_EQ(text.company, "Empresa: Padaria Pão Quente Ltda.");
    EXPECT_EQ(text.employee, "Funcionário: Maria José");
    EXPECT_EQ(text.cpfPis, "CPF/PIS: 12345678909");
    EXPECT_EQ(text.month, "Mês: Março de 2027");
    EXPECT_EQ(text.card, "Cartão N.º 12");
    ASSERT_EQ(text.lines.size(), 31u);
    const TimeSheetText::Line& monday = text.lines[0];
    EXPECT_EQ(monday.day, "01");
    EXPECT_EQ(monday.weekday, "Seg");
    EXPECT_EQ(monday.e1p, "08:00");
    EXPECT_EQ(monday.s2p, "17:00");
    EXPECT_EQ(monday.trab, "08:00");
    EXPECT_EQ(monday.extra, "00:00");
    EXPECT_EQ(text.lines[1].extra, "01:30");
    EXPECT_EQ(text.lines[2].e1p, "22:00");
    EXPECT_EQ(text.lines[2].s1p, "02:00");
    EXPECT_NE(text.lines[2].noturna, "00:00");
    EXPECT_EQ(text.lines[2].remark, "noite");
    EXPECT_EQ(text.lines[3].menor, "02:00");
    EXPECT_EQ(text.lines[6].weekday, "Dom");  // 7 March 2027
    EXPECT_EQ(text.lines[6].e1p, "");         // a day not worked is empty
    EXPECT_EQ(text.lines[6].trab, "");
    EXPECT_EQ(text.totalTrab, card.row.T_HDIURNA);
    EXPECT_EQ(text.totalExtra, "01:30:00");
    EXPECT_EQ(text.note, "");
}

// A February has its days, leap years too; a month text that is no month's name, or a card
// with no year, has 31 lines without weekdays; a card stored before its days were kept shows
// its totals and why there is nothing else; a day kept beyond the month is never left out.
TEST(TimeSheetText, HasALineForEveryDayOfTheMonth) {
    EXPECT_EQ(print::timeSheetText(finalizedCard(1, "A", "Fevereiro", 2027, {}), {}).lines.size(),
              28u);
    const TimeSheetText leap =
        print::timeSheetText(finalizedCard(1, "A", " fevereiro", 2028, {}), std::nullopt);
    EXPECT_EQ(leap.lines.size(), 29u);
    EXPECT_EQ(leap.month, "Mês: Fevereiro de 2028");
    EXPECT_EQ(leap.lines[28].weekday, "Ter");  // 29 February 2028
    EXPECT_EQ(leap.company, "Empresa: ");

    const TimeSheetText typed =
        print::timeSheetText(finalizedCard(1, "A", "Mar", std::nullopt,
                                           {{5, "08:00", "08:00", "12:00", "13:00", "17:00"}}),
                             "X");
    EXPECT_EQ(typed.month, "Mês: Mar");
    ASSERT_EQ(typed.lines.size(), 31u);
    EXPECT_EQ(typed.lines[4].weekday, "");
    EXPECT_EQ(typed.lines[4].e1p, "08:00");

    TimeSheetCard before = finalizedCard(1, "A", "Abril", 2027, kMarch);
    before.days.reset();
    const TimeSheetText old = print::timeSheetText(before, "X");
    EXPECT_EQ(old.month, "Mês: Abril");
    EXPECT_EQ(old.lines.size(), 31u);
    EXPECT_EQ(old.lines[0].e1p, "");
    EXPECT_EQ(old.totalTrab, before.row.T_HDIURNA);
    EXPECT_NE(old.note.find("antes de o sistema guardar os horários de cada dia"),
              std::string::npos);
    EXPECT_EQ(old.cpfPis, "");

    const TimeSheetText beyond =
        print::timeSheetText(finalizedCard(1, "A", "Fevereiro", 2027,
                                           {{30, "08:00", "08:00", "12:00", "13:00", "17:00"}}),
                             "X");
    ASSERT_EQ(beyond.lines.size(), 30u);
    EXPECT_EQ(beyond.lines[29].e1p, "08:00");
    EXPECT_EQ(beyond.lines[29].weekday, "");
}

// The card under the office's rules, as the window hands them: the rules' figures on the days'
// lines and in the totals, the columns the options add, the rest days named (worked or not), the
// alerts, the DSR reflex and the options in words; the employer's and the register's numbers on
// the header. Without an option that changes a figure, the lines and totals are the card's own.
TEST(TimeSheetText, UnderTheRules) {
    TimeSheetCard card = finalizedCard(3, "Rui", "Novembro", 2025,
                                       {{2, "08:00", "08:00", "12:00", "13:00", "17:00"},
                                        {3, "08:00", "08:00", "16:00", "00:00", "00:00"},
                                        {8, "07:00", "22:00", "05:00", "00:00", "00:00"}});
    card.employeeId = "CPF: 123.456.789-09";
    rules::Options options{.sundaysAndHolidaysAt100 = true,
                           .dsrReflex = true,
                           .reducedNightHour = true,
                           .alerts = true};
    const rules::Calendar calendar(options);
    card.rules = print::SheetRules{
        options, calendar, rules::computePayroll(*card.days, 11, options, calendar), "Opções: x."};
    const TimeSheetText text = print::timeSheetText(card, "Padaria", "CNPJ: 12.345.678/0001-95");
    EXPECT_EQ(text.employer, "CNPJ: 12.345.678/0001-95");
    EXPECT_EQ(text.cpfPis, "CPF: 123.456.789-09");
    EXPECT_TRUE(text.underRules);
    EXPECT_TRUE(text.shows100);
    EXPECT_TRUE(text.showsReduced);
    ASSERT_EQ(text.lines.size(), 30u);
    const TimeSheetText::Line& finados = text.lines[1];
    EXPECT_EQ(finados.trab, "00:00");
    EXPECT_EQ(finados.hours100, "08:00");
    EXPECT_EQ(finados.remark, "Feriado: Finados.");
    EXPECT_EQ(text.lines[2].remark, "Sem intervalo em jornada de mais de 6 horas (CLT art. 71).");
    const TimeSheetText::Line& saturday = text.lines[7];
    EXPECT_EQ(saturday.trab, "02:00");
    EXPECT_EQ(saturday.hours100, "05:00");
    EXPECT_EQ(saturday.noturna, "07:00");
    EXPECT_EQ(saturday.noturnaReduzida, "08:00");
    EXPECT_EQ(text.lines[8].remark, "Domingo.");  // not worked
    EXPECT_EQ(text.lines[8].trab, "");
    EXPECT_EQ(text.lines[14].remark, "Feriado: Proclamação da República.");
    EXPECT_EQ(text.lines[4].remark, "");
    EXPECT_EQ(text.totalTrab, "10:00");
    EXPECT_EQ(text.totalHours100, "13:00");
    EXPECT_EQ(text.totalNoturnaReduzida, "08:00");
    EXPECT_EQ(text.dsr,
              "Reflexo das horas extras no DSR: 00:00 (00:00 de horas extras a 50%, 23 "
              "dias úteis, 7 domingos e feriados).");
    EXPECT_EQ(text.options, "Opções: x.");

    // The alerts alone change no figure: the card's own totals, no column added, no rest day named.
    options = rules::Options{.alerts = true};
    card.rules = print::SheetRules{options, rules::Calendar(options),
                                   rules::computePayroll(*card.days, 11, options, calendar), ""};
    const TimeSheetText alerts = print::timeSheetText(card, "Padaria");
    EXPECT_EQ(alerts.totalTrab, card.row.T_HDIURNA);
    EXPECT_FALSE(alerts.shows100);
    EXPECT_EQ(alerts.lines[1].remark, "");
    EXPECT_EQ(alerts.lines[2].remark, text.lines[2].remark);
    EXPECT_EQ(alerts.dsr, "");
    EXPECT_EQ(alerts.employer, "");
}

// The page as a person reads it: the header, a line for each day with its weekday, times and
// hours in their columns, the totals, the declaration and the signatures.
TEST_F(Sheets, APageAPersonReadsAndSigns) {
    TimeSheetCard card = finalizedCard(12, "Maria José d'Ávila", "Março", 2027, kMarch);
    card.days->cpfPis = "12345678909";
    TimeSheetCard old = finalizedCard(13, "João Antigo", "Fevereiro", 2027, kMarch);
    old.days.reset();
    const fs::path pdf = Write({card, old}, "Padaria Pão Quente Ltda.", "espelho");
    ASSERT_EQ(testsupport::pdfPageCount(pdf), 2);
    const std::string page = testsupport::pdfText(pdf, 1);
    for (const char* seen :
         {"ESPELHO DE PONTO", "Cartão N.º 12", "Empresa: Padaria Pão Quente Ltda.",
          "Funcionário: Maria José d'Ávila", "CPF/PIS: 12345678909", "Mês: Março de 2027",
          "1º Período", "2º Período", "Trabalhadas", "Observações", "Totais do mês",
          "Declaro que os horários registrados neste espelho de ponto são os efetivamente",
          "Local e data:", "Assinatura do empregado", "Assinatura do empregador"}) {
        EXPECT_NE(page.find(seen), std::string::npos) << seen << "\n" << page;
    }
    // Each day's line reads across: the day, its weekday, the four times, the four hours.
    const std::regex monday(
        R"(01\s+Seg\s+08:00\s+12:00\s+13:00\s+17:00\s+08:00\s+00:00\s+00:00\s+00:00)");
    EXPECT_TRUE(std::regex_search(page, monday)) << page;
    const std::regex night(R"(03\s+Qua\s+22:00\s+02:00\s+03:00\s+06:00\s+07:00\s+)");
    EXPECT_TRUE(std::regex_search(page, night)) << page;
    const std::regex sunday(R"(\n\s*07\s+Dom\s*\n)");
    EXPECT_TRUE(std::regex_search(page, sunday)) << page;
    const std::regex last(R"(\n\s*31\s+Qua\s*\n)");
    EXPECT_TRUE(std::regex_search(page, last)) << page;
    const std::regex totals("Totais do mês\\s+" + *card.row.T_HDIURNA + "\\s+" +
                            *card.row.T_HNOTURNA + "\\s+" + *card.row.T_EXTRA + "\\s+" +
                            *card.row.H_MENOR);
    EXPECT_TRUE(std::regex_search(page, totals)) << page;

    const std::string second = testsupport::pdfText(pdf, 2);
    EXPECT_NE(second.find("Funcionário: João Antigo"), std::string::npos) << second;
    EXPECT_NE(second.find("Mês: Fevereiro"), std::string::npos) << second;
    EXPECT_NE(second.find("antes de o sistema guardar"), std::string::npos) << second;
    EXPECT_EQ(second.find("22:00"), std::string::npos) << second;
    EXPECT_NE(testsupport::pdfFonts(pdf).find("DejaVuSans"), std::string::npos);

#ifdef DALVEK_SCREENSHOT_DIR
    fs::create_directories(DALVEK_SCREENSHOT_DIR);
    testsupport::programOutput({"pdftoppm", "-png", "-r", "110", "-f", "1", "-l", "2", pdf.string(),
                                (fs::path(DALVEK_SCREENSHOT_DIR) / "espelho-de-ponto").string()});
#endif
}

// Texts too long for their place are cut, never drawn over the next column; control characters
// and broken UTF-8 in a stored name become "?"; a document of no sheet is one empty page.
TEST_F(Sheets, StoredTextsStayInTheirPlace) {
    TimeSheetCard card = finalizedCard(1,
                                       std::string("Nome\x01"
                                                   "com\xC3"
                                                   " controle e muito longo ") +
                                           std::string(40, 'W'),
                                       "Março", 2027, kMarch);
    card.remarks.assign(31, std::string(200, 'O'));
    const fs::path pdf = Write({card}, std::string(60, 'E'), "longos");
    const std::string page = testsupport::pdfText(pdf, 1);
    EXPECT_NE(page.find("Nome?com? controle"), std::string::npos) << page;
    EXPECT_NE(page.find("…"), std::string::npos) << page;
    // The remarks end within the page: every line is cut.
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find(std::string(80, 'O')), std::string::npos) << line;
    }
    EXPECT_EQ(testsupport::pdfPageCount(Write({}, std::nullopt, "vazio")), 1);
}

}  // namespace
