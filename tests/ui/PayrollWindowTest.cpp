// The office's calculation rules applied through the real window, on both engines: cards
// finalized on the calculation page, the rules stored as the dialog stores them, and the payroll
// summary (CSV and PDF), the time sheet and the spreadsheets read back as a person or a
// spreadsheet reads them. A table of cases gives each input card and its summary; every option
// off gives today's files.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "calc/MonthName.h"
#include "data/Session.h"
#include "data/StandardQueries.h"
#include "data/cards/EmployeeRegister.h"
#include "data/cards/OfficeRules.h"
#include "rules/Options.h"
#include "tests/support/CsvCells.h"
#include "tests/support/Files.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/PdfTools.h"
#include "tests/support/pg/EngineFolder.h"
#include "tests/support/pg/PgServer.h"
#include "tests/ui/CardSteps.h"
#include "ui/URegras.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Engine;
using Table = std::vector<std::vector<std::string>>;
using rules::Options;

// The summary's figures of a card, as "hh:mm": ordinary, extra at 50%, at 100%, night, reduced
// night, short, DSR.
struct Figures {
    const char* ordinary;
    const char* extra50;
    const char* hours100;
    const char* night;
    const char* nightReduced;
    const char* shortHours;
    const char* dsr;
};

// One input card under one set of the office's rules and its expected summary. The card is of
// November 2025 unless the case says otherwise: Saturday 1, Sunday 2 (Finados), Monday 3,
// Saturday 8 and 15 (Proclamação da República), Sunday 16, Thursday 20 (Consciência Negra).
struct Case {
    const char* name;
    Options options;
    std::vector<cardsteps::Day> days;
    Figures expected;
    bool schedule = false;  // the employee's schedule in the register: 08:00-12:00 13:00-17:00
    int year = 2025;        // 0: a month text that is no month's name, so no year
    int month = 11;
    std::vector<rules::OfficeHoliday> office = {};
};

const Options k100{.sundaysAndHolidaysAt100 = true};
const Options kDsr{.dsrReflex = true};
const Options kTolerance{.tolerance = true};
const Options kNight{.nightExtension = true, .reducedNightHour = true};

const std::vector<cardsteps::Day> kWeekOfOvertime = {
    // Monday 3 to Friday 7 November 2025, 02:30 of overtime each: 12:30.
    {3, "08:00", "08:00", "12:00", "13:00", "19:30"},
    {4, "08:00", "08:00", "12:00", "13:00", "19:30"},
    {5, "08:00", "08:00", "12:00", "13:00", "19:30"},
    {6, "08:00", "08:00", "12:00", "13:00", "19:30"},
    {7, "08:00", "08:00", "12:00", "13:00", "19:30"},
};

const rules::OfficeHoliday kCityDay{21, 11, 2025, "Aniversário da cidade"};

const Case kCases[] = {
    // Sundays and holidays at 100%, by the calendar date of each hour.
    {"Finados on a Sunday",
     k100,
     {{2, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"00:00", "00:00", "08:00", "00:00", "00:00", "00:00", "00:00"}},
    {"a weekday stays as it is",
     k100,
     {{3, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"}},
    {"Saturday night shift crossing into Sunday",
     k100,
     {{8, "07:00", "22:00", "05:00", "00:00", "00:00"}},
     {"02:00", "00:00", "05:00", "07:00", "08:00", "00:00", "00:00"}},
    {"Saturday overtime past midnight: the last hours are the extra ones",
     k100,
     {{1, "08:00", "14:00", "02:00", "00:00", "00:00"}},
     {"08:00", "02:00", "02:00", "04:00", "04:34", "00:00", "00:00"}},
    {"Friday night into the Proclamação da República",
     k100,
     {{14, "08:00", "22:00", "06:00", "00:00", "00:00"}},
     {"02:00", "00:00", "06:00", "07:00", "08:00", "00:00", "00:00"}},
    {"Consciência Negra on a Thursday",
     k100,
     {{20, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"00:00", "00:00", "08:00", "00:00", "00:00", "00:00", "00:00"}},
    {"Sunday evening into Monday",
     k100,
     {{16, "08:00", "20:00", "04:00", "00:00", "00:00"}},
     {"04:00", "00:00", "04:00", "06:00", "06:51", "00:00", "00:00"}},
    {"a short Sunday owes no hours",
     k100,
     {{23, "08:00", "08:00", "12:00", "00:00", "00:00"}},
     {"00:00", "00:00", "04:00", "00:00", "00:00", "00:00", "00:00"}},
    {"20 November 2023 was no national holiday",
     k100,
     {{20, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"},
     false,
     2023},
    {"Good Friday, 18 April 2025, kept by default",
     k100,
     {{18, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"00:00", "00:00", "08:00", "00:00", "00:00", "00:00", "00:00"},
     false,
     2025,
     4},
    {"Good Friday, 3 April 2026, kept by default",
     k100,
     {{3, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"00:00", "00:00", "08:00", "00:00", "00:00", "00:00", "00:00"},
     false,
     2026,
     4},
    {"Corpus Christi, 4 June 2026, an optional day off by default",
     k100,
     {{4, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"},
     false,
     2026,
     6},
    {"Good Friday, 26 March 2027, when the office does not keep it",
     Options{.sundaysAndHolidaysAt100 = true, .goodFriday = false},
     {{26, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"},
     false,
     2027,
     3},
    {"Carnival Tuesday 29 February 2028, off by default",
     k100,
     {{29, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"},
     false,
     2028,
     2},
    {"Carnival Tuesday 29 February 2028 when the office keeps it",
     Options{.sundaysAndHolidaysAt100 = true, .carnivalTuesday = true, .corpusChristi = true},
     {{29, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"00:00", "00:00", "08:00", "00:00", "00:00", "00:00", "00:00"},
     false,
     2028,
     2},
    {"Corpus Christi, 4 June 2026, when the office keeps it",
     Options{.sundaysAndHolidaysAt100 = true, .carnivalTuesday = true, .corpusChristi = true},
     {{4, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"00:00", "00:00", "08:00", "00:00", "00:00", "00:00", "00:00"},
     false,
     2026,
     6},
    {"an office's own date",
     k100,
     {{21, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"00:00", "00:00", "08:00", "00:00", "00:00", "00:00", "00:00"},
     false,
     2025,
     11,
     {kCityDay}},
    {"New Year's Eve night: the hours of 1 January 2026 are the holiday's",
     k100,
     {{31, "08:00", "22:00", "06:00", "00:00", "00:00"}},
     {"02:00", "00:00", "06:00", "07:00", "08:00", "00:00", "00:00"},
     false,
     2025,
     12},
    {"no year: no Sundays, no holidays",
     k100,
     {{2, "08:00", "08:00", "12:00", "13:00", "17:00"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"},
     false,
     0},

    // The DSR reflex: November 2025 has 23 working days and 7 Sundays and holidays.
    {"November 2025: 12:30 of overtime gives 03:48",
     kDsr,
     kWeekOfOvertime,
     {"40:00", "12:30", "00:00", "00:00", "00:00", "00:00", "03:48"}},
    {"only the overtime at 50% is reflected",
     Options{.sundaysAndHolidaysAt100 = true, .dsrReflex = true},
     {{1, "08:00", "14:00", "02:00", "00:00", "00:00"},
      {3, "08:00", "08:00", "12:00", "13:00", "19:30"},
      {4, "08:00", "08:00", "12:00", "13:00", "19:30"},
      {5, "08:00", "08:00", "12:00", "13:00", "19:30"},
      {6, "08:00", "08:00", "12:00", "13:00", "19:30"},
      {7, "08:00", "08:00", "12:00", "13:00", "19:30"}},
     {"48:00", "14:30", "02:00", "04:00", "04:34", "00:00", "04:25"}},

    // Tolerance, against the register's schedule 08:00-12:00 / 13:00-17:00.
    {"07:57 12:02 13:00 17:03: 8 minutes, no overtime",
     kTolerance,
     {{3, "08:00", "07:57", "12:02", "13:00", "17:03"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"},
     true},
    {"07:56 12:03 12:58 17:04: 13 minutes in the day",
     kTolerance,
     {{3, "08:00", "07:56", "12:03", "12:58", "17:04"}},
     {"08:00", "00:13", "00:00", "00:00", "00:00", "00:00", "00:00"},
     true},
    {"07:52 12:00 13:00 17:00: 8 minutes at one mark",
     kTolerance,
     {{3, "08:00", "07:52", "12:00", "13:00", "17:00"}},
     {"08:00", "00:08", "00:00", "00:00", "00:00", "00:00", "00:00"},
     true},
    {"08:04 12:00 13:00 16:57: no short hours",
     kTolerance,
     {{3, "08:00", "08:04", "12:00", "13:00", "16:57"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"},
     true},
    // Without a schedule in the register: against the daily hours.
    {"8:07 for 8:00 is no overtime",
     kTolerance,
     {{3, "08:00", "08:00", "12:00", "13:00", "17:07"}},
     {"08:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"}},
    {"7:49 for 8:00 is 00:11 short",
     kTolerance,
     {{3, "08:00", "08:00", "12:00", "13:00", "16:49"}},
     {"07:49", "00:00", "00:00", "00:00", "00:00", "00:11", "00:00"}},

    // The night extension, with the reduced night hour beside it.
    {"22:00-07:00: 09:00 of night hours, 10:17 reduced",
     kNight,
     {{3, "08:00", "22:00", "07:00", "00:00", "00:00"}},
     {"08:00", "01:00", "00:00", "09:00", "10:17", "00:00", "00:00"}},
    {"22:00-07:00 without the extension: 07:00, 08:00 reduced",
     Options{.reducedNightHour = true},
     {{3, "08:00", "22:00", "07:00", "00:00", "00:00"}},
     {"08:00", "01:00", "00:00", "07:00", "08:00", "00:00", "00:00"}},
    {"a break inside the night window",
     kNight,
     {{3, "08:00", "22:00", "02:00", "03:00", "07:00"}},
     {"08:00", "00:00", "00:00", "08:00", "09:09", "00:00", "00:00"}},
    {"from 23:00 the window is not whole",
     kNight,
     {{3, "08:00", "23:00", "07:00", "00:00", "00:00"}},
     {"08:00", "00:00", "00:00", "06:00", "06:51", "00:00", "00:00"}},
};

const QString kCsvEntry = QStringLiteral("Resumo para a folha (CSV)...");
const QString kPdfEntry = QStringLiteral("Resumo para a folha (PDF)...");

class PayrollWindow : public testsupport::MainWindowTest,
                      public ::testing::WithParamInterface<Engine> {
  protected:
    bool StartsWindow() const override { return false; }

    void SetUp() override {
        MainWindowTest::SetUp();
        if (GetParam() == Engine::Server) {
            server = std::make_unique<testsupport::PgServer>();
            const std::string conninfo =
                testsupport::putTablesOnServer(*server, folder->DataFolder());
            fs::remove(folder->DatabaseFile());
            other = testsupport::openStoredTables(conninfo);
        } else {
            other = testsupport::openStoredTables(folder->DatabaseFile());
        }
        other->Exec("INSERT INTO Info (Nome_Empresa) VALUES ('Padaria Pão Quente')");
        StartWindow();
        Click(ui().btnec);
        ASSERT_EQ(ui().pgctl->currentWidget(), ui().tbsCalculo);
    }

    // The office's rules as another computer stores them, through a session of its own.
    void SaveRules(const data::OfficeRules& rules) {
        data::Session session(folder->AliasFile());
        data::saveOfficeRules(session, data::kAliasHoras, rules);
    }
    data::EmployeeRegister& Register() {
        if (!registerSession) {
            registerSession = std::make_unique<data::Session>(folder->AliasFile());
            employees =
                std::make_unique<data::EmployeeRegister>(*registerSession, data::kAliasHoras);
        }
        return *employees;
    }

    // An entry of the card list's menu, as the operator picks it.
    void Pick(const QString& caption) {
        auto* menu = ui().DBGrid1->findChild<QMenu*>(QStringLiteral("DBGrid1Menu"));
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == caption) {
                action->trigger();
                QApplication::processEvents();
                return;
            }
        }
        FAIL() << "no entry " << caption.toStdString();
    }

    // Finalizes a card through the page on a day of its month (`year` 0: the month typed as
    // "13", no month's name); the list shows it.
    void Finalize(const QString& nome, int year, int month,
                  const std::vector<cardsteps::Day>& days) {
        fakes.clock.now = QDateTime(QDate(year == 0 ? 2025 : year, month, 28), QTime(9, 0));
        cardsteps::openCard(*window, nome, month - 1, year == 0 ? QStringLiteral("13") : QString());
        bool first = true;
        for (const cardsteps::Day& d : days) {
            cardsteps::saveDay(*window, fakes.dialogs, d, first);
            first = false;
        }
        fakes.dialogs.Clear();
        Click(ui().btnFinalC);
        ASSERT_TRUE(fakes.dialogs.shown.empty())
            << fakes.dialogs.TakeTexts().join("|").toStdString();
    }

    // A file of the menu's entry, written where the save dialog is answered; the dialog's
    // suggestion is kept.
    void Write(const QString& entry, const fs::path& file) {
        fakes.files.answer = QString::fromStdString(file.string());
        fakes.files.asked.clear();
        fakes.dialogs.Clear();
        fs::remove(file);
        Pick(entry);
    }
    Table SummaryCsv() {
        Write(kCsvEntry, csv);
        EXPECT_TRUE(fakes.dialogs.shown.empty())
            << fakes.dialogs.TakeTexts().join("|").toStdString();
        return testsupport::csvCells(csv);
    }

    std::unique_ptr<testsupport::PgServer> server;
    std::unique_ptr<testsupport::StoredTables> other;
    std::unique_ptr<data::Session> registerSession;
    std::unique_ptr<data::EmployeeRegister> employees;
    fs::path csv = folder->Root() / "resumo.csv";
    fs::path pdf = folder->Root() / "resumo.pdf";
    fs::path sheets = folder->Root() / "espelho.pdf";
};

const std::vector<std::string> kHeader = {"Ficha",         "Nome",
                                          "Mês",           "Ano",
                                          "Horas Normais", "Horas Extras 50%",
                                          "Horas 100%",    "Horas Noturnas",
                                          "Horas a Menor", "Reflexo no DSR",
                                          "Observações"};

// Every case of the table as a card finalized on the page, and its line of the summary under the
// case's rules, stored for the office as the dialog stores them: the figures of the case, the
// rules in words at the end. Cases of the same rules share one summary.
TEST_P(PayrollWindow, EachCaseGivesItsSummary) {
    data::Employee rita;
    rita.nome = "Rita Horário";
    rita.cpf = "12345678909";
    rita.horario = data::Schedule{calc::TimeValue::FromHMS(8, 0), calc::TimeValue::FromHMS(12, 0),
                                  calc::TimeValue::FromHMS(13, 0), calc::TimeValue::FromHMS(17, 0)};
    Register().Add(rita);
    std::map<int, const Case*> byCard;
    int controle = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Finalize(c.schedule ? QStringLiteral("Rita Horário")
                            : QStringLiteral("Caso %1").arg(controle + 1),
                 c.year, c.month, c.days);
        byCard[++controle] = &c;
    }

    std::vector<const Case*> done;
    for (const Case& group : kCases) {
        const data::OfficeRules rules{group.options, group.office};
        if (std::any_of(done.begin(), done.end(), [&](const Case* d) {
                return data::OfficeRules{d->options, d->office} == rules;
            })) {
            continue;
        }
        done.push_back(&group);
        SaveRules(rules);
        const Table cells = SummaryCsv();
        ASSERT_EQ(cells.size(), std::size(kCases) + 3) << group.name;
        std::vector<std::string> header = kHeader;
        if (rules.options.reducedNightHour) {
            header.insert(header.begin() + 8, "Horas Noturnas Reduzidas");
        }
        EXPECT_EQ(cells[0], header);
        EXPECT_EQ(cells[cells.size() - 2], std::vector<std::string>{});
        EXPECT_EQ(cells.back(), (std::vector<std::string>{
                                    "Regras de cálculo",
                                    rules::describeOptions(rules.options, rules.holidays.size())}));
        for (std::size_t row = 1; row <= std::size(kCases); ++row) {
            const Case& c = *byCard.at(static_cast<int>(row));
            if (!(data::OfficeRules{c.options, c.office} == rules)) {
                continue;
            }
            SCOPED_TRACE(c.name);
            const std::vector<std::string>& got = cells[row];
            std::vector<std::string> want = {
                std::to_string(row),
                c.schedule ? "Rita Horário" : "Caso " + std::to_string(row),
                c.year == 0 ? "13" : std::string(calc::monthName(c.month)),
                c.year == 0 ? "" : std::to_string(c.year),
                c.expected.ordinary,
                c.expected.extra50,
                c.expected.hours100,
                c.expected.night,
                c.expected.shortHours,
                c.expected.dsr,
                c.year == 0 && (c.options.sundaysAndHolidaysAt100 || c.options.dsrReflex)
                    ? "O mês do cartão não é o nome de um mês ou não "
                      "tem ano: sem domingos, feriados nem reflexo "
                      "no DSR."
                    : ""};
            if (rules.options.reducedNightHour) {
                want.insert(want.begin() + 8, c.expected.nightReduced);
            }
            EXPECT_EQ(got, want);
        }
    }
}

// Every option off, as stored by the dialog once an option was set and unset: the summary is the
// cards' own figures, each the sum of its days as the card row keeps them, and the time sheet
// is the one drawn before any rule was stored.
TEST_P(PayrollWindow, EveryOptionOffGivesTheCardsOwnFigures) {
    Finalize(QStringLiteral("Noêmia"), 2025, 11, kWeekOfOvertime);
    Finalize(QStringLiteral("Olavo"), 2025, 11,
             {{2, "08:00", "08:00", "12:00", "13:00", "17:00"},
              {8, "07:00", "22:00", "05:00", "00:00", "00:00"}});
    fakes.dialogs.ChooseNext(1);
    Write(QStringLiteral("Espelho de ponto (PDF)..."), sheets);
    const std::string before = testsupport::pdfText(sheets);

    // 100% set and unset through the dialog: REGRA keeps every option, all "0".
    for (int i = 0; i < 2; ++i) {
        ui().DBGrid1->setFocus(Qt::TabFocusReason);
        Pick(QStringLiteral("Regras de cálculo..."));
        QPointer<TfrmRegras> dialog = window->findChild<TfrmRegras*>(QStringLiteral("frmRegras"));
        ASSERT_NE(dialog, nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
    }
    EXPECT_EQ(other->Int("SELECT COUNT(*) FROM REGRA WHERE VALOR = '0'"), 10);

    fakes.dialogs.ChooseNext(1);
    Write(QStringLiteral("Espelho de ponto (PDF)..."), sheets);
    EXPECT_EQ(testsupport::pdfText(sheets), before);
    const Table cells = SummaryCsv();
    EXPECT_EQ(cells,
              (Table{kHeader,
                     {"1", "Noêmia", "Novembro", "2025", "40:00", "12:30", "00:00", "00:00",
                      "00:00", "00:00", ""},
                     {"2", "Olavo", "Novembro", "2025", "15:00", "00:00", "00:00", "07:00", "00:00",
                      "00:00", ""},
                     {},
                     {"Regras de cálculo", "Horas como calculadas no cartão, sem opções."}}));
    EXPECT_EQ(window->statusBar()->currentMessage(),
              "Arquivo gravado: " + QString::fromStdString(csv.string()) + " (2 cartões)");
    ASSERT_EQ(fakes.files.asked.size(), 1u);
    EXPECT_EQ(fakes.files.asked[0].title, "Resumo para a folha (CSV)");
    EXPECT_TRUE(fakes.files.asked[0].suggested.endsWith("/resumo-folha-2025-11.csv"))
        << fakes.files.asked[0].suggested.toStdString();
    EXPECT_EQ(fakes.files.asked[0].filter, "Planilhas CSV (*.csv)");
}

// 100% set from the dialog, as the operator sets it, and the summary follows at once.
TEST_P(PayrollWindow, AnOptionSetInTheDialogChangesTheSummary) {
    Finalize(QStringLiteral("Noêmia"), 2025, 11,
             {{2, "08:00", "08:00", "12:00", "13:00", "17:00"}});
    EXPECT_EQ(SummaryCsv()[1][6], "00:00");
    Pick(QStringLiteral("Regras de cálculo..."));
    QPointer<TfrmRegras> dialog = window->findChild<TfrmRegras*>(QStringLiteral("frmRegras"));
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
    const Table cells = SummaryCsv();
    EXPECT_EQ(cells[1],
              (std::vector<std::string>{"1", "Noêmia", "Novembro", "2025", "00:00", "00:00",
                                        "08:00", "00:00", "00:00", "00:00", ""}));
    EXPECT_EQ(cells.back()[1],
              "Opções: domingos e feriados a 100% (Súmula 146 do TST). Feriados: nacionais e "
              "Sexta-feira Santa.");
}

// A card stored before its days were kept has only its stored totals, and the summary says so;
// the options change nothing of it.
TEST_P(PayrollWindow, ACardWithoutItsDaysGivesItsStoredTotalsAndSaysSo) {
    other->InsertCard(1, "Antigo", "Março");
    other->Exec(
        "UPDATE FICHA SET T_HDIURNA = '152:40:00', T_EXTRA = '12:30:00', T_HNOTURNA = "
        "'07:00:00', H_MENOR = '01:05:00' WHERE CONTROLE = 1");
    window->findChild<QTimer*>(QStringLiteral("Timer1"))->setInterval(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->qryFicha2.RecordCount() == 1; }, 10000));
    SaveRules({Options{.sundaysAndHolidaysAt100 = true,
                       .dsrReflex = true,
                       .tolerance = true,
                       .reducedNightHour = true},
               {}});
    const Table cells = SummaryCsv();
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[1],
              (std::vector<std::string>{"1", "Antigo", "Março", "", "152:40", "12:30", "00:00",
                                        "07:00", "08:00", "01:05", "00:00",
                                        "Cartão sem os dias guardados: apenas os totais do "
                                        "cartão, sem as opções."}));
}

// A page's picture for a person to look at, beside the screenshots.
void picture(const fs::path& pdf, const std::string& name) {
    fs::create_directories(DALVEK_SCREENSHOT_DIR);
    testsupport::programOutput({"pdftoppm", "-png", "-r", "110", "-f", "1", "-l", "1",
                                "-singlefile", pdf.string(),
                                std::string(DALVEK_SCREENSHOT_DIR) + "/" + name});
}

// The text of a page with its ligatures as their letters ("ﬂ" as "fl"), as a person reads it.
std::string readable(std::string text) {
    for (const auto& [ligature, letters] :
         {std::pair<std::string, std::string>{"\xEF\xAC\x81", "fi"}, {"\xEF\xAC\x82", "fl"}}) {
        for (std::size_t at; (at = text.find(ligature)) != std::string::npos;) {
            text.replace(at, ligature.size(), letters);
        }
    }
    return text;
}

bool has(const std::string& text, const std::string& pattern) {
    return std::regex_search(readable(text), std::regex(pattern));
}

// The time sheet under the rules: the hours at 100% and the reduced night hours in columns of
// their own, the Sundays and holidays named on their lines (worked or not), the alerts in the
// remarks, the totals and the DSR under the rules, the options in words; the employer's CNPJ from
// a clock's file and the employee's CPF from the register on its header.
TEST_P(PayrollWindow, TheTimeSheetShowsTheRules) {
    data::Employee noemia;
    noemia.nome = "Noêmia Antunes";
    noemia.cpf = "12345678909";
    Register().Add(noemia);
    Register().SetEmployer({1, "12345678000195", "PADARIA PAO QUENTE LTDA"});
    Finalize(QStringLiteral("noêmia antunes "), 2025, 11,
             {{2, "08:00", "08:00", "12:00", "13:00", "17:00"},
              {3, "08:00", "08:00", "16:00", "00:00", "00:00"},
              {4, "08:00", "08:00", "12:00", "13:00", "19:30"},
              {8, "07:00", "22:00", "05:00", "00:00", "00:00"}});
    SaveRules({Options{.sundaysAndHolidaysAt100 = true,
                       .dsrReflex = true,
                       .reducedNightHour = true,
                       .alerts = true},
               {}});
    Write(QStringLiteral("Espelho de ponto (PDF)..."), sheets);  // the only card: no question
    ASSERT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join("|").toStdString();
    picture(sheets, "espelho-regras");
    const std::string page = testsupport::pdfText(sheets, 1);
    EXPECT_TRUE(has(page, R"(Empresa: Padaria Pão Quente\s+CNPJ: 12\.345\.678/0001-95)")) << page;
    EXPECT_TRUE(has(page, R"(Funcionário: noêmia antunes\s+CPF: 123\.456\.789-09)")) << page;
    EXPECT_TRUE(has(page, R"(Normais\s+Extras 50%\s+100%\s+Noturnas\s+Reduzidas\s+a Menor)"))
        << page;
    // Finados, a Sunday: every hour at 100%.
    EXPECT_TRUE(has(page, R"(02\s+Dom\s+08:00\s+12:00\s+13:00\s+17:00\s+00:00\s+00:00\s+)"
                          R"(08:00\s+00:00\s+00:00\s+00:00\s+Feriado: Finados\.)"))
        << page;
    EXPECT_TRUE(has(page, R"(03\s+Seg\s+08:00\s+16:00\s+00:00\s+00:00\s+08:00\s+00:00\s+)"
                          R"(00:00\s+00:00\s+00:00\s+00:00)"))
        << page;
    // The Saturday night shift: the hours after midnight are Sunday's.
    EXPECT_TRUE(has(page, R"(08\s+Sáb\s+22:00\s+05:00\s+00:00\s+00:00\s+02:00\s+00:00\s+)"
                          R"(05:00\s+07:00\s+08:00\s+00:00)"))
        << page;
    // Rest days not worked are named too.
    EXPECT_TRUE(has(page, R"(09\s+Dom\s+Domingo\.)")) << page;
    EXPECT_TRUE(has(page, R"(15\s+Sáb\s+Feriado: Proclamação da República\.)")) << page;
    // The alerts, over two lines of the remarks.
    EXPECT_TRUE(has(page, R"(Sem intervalo em jornada de mais de\s+03\s+Seg)")) << page;
    EXPECT_TRUE(
        has(page, R"(17:00\s+00:00\s+00:00\s+08:00\s+00:00\s+00:00\s+00:00\s+Feriado: Finados\.)"))
        << page;
    EXPECT_TRUE(has(page, R"(Totais do mês\s+18:00\s+02:30\s+13:00\s+07:00\s+08:00\s+00:00)"))
        << page;
    EXPECT_TRUE(has(page, R"(Reflexo das horas extras no DSR: 00:46 \(02:30 de horas extras a )"
                          R"(50%, 23 dias úteis, 7 domingos e feriados\)\.)"))
        << page;
    EXPECT_TRUE(has(page, R"(Opções: domingos e feriados a 100%)")) << page;
    // A remark cut in its cell is written out whole under the table.
    EXPECT_TRUE(has(page, R"(Dia 04: Horas extras de 02:30 no dia, mais de 2 horas \(CLT art\. )"
                          R"(59\)\. Jornada de 10:30, mais de 10 horas \(CLT art\. 59\)\.)"))
        << page;
}

// The summary as PDF pages, A4 landscape: the company, the employer, the rules in words, a line
// per card with the figures under the rules, the headings on every page, and each card's notes
// numbered and written out under the table once.
TEST_P(PayrollWindow, TheSummaryAsPdfPages) {
    Register().SetEmployer({2, "12345678909", "JOSE DA SILVA"});
    other->InsertCards(70);  // stored before their days were kept
    other->Exec(
        "UPDATE FICHA SET NOME = 'Nome ' || CONTROLE, MES = 'Março', T_HDIURNA = "
        "'08:00:00'");
    other->Exec("DELETE FROM FICHA WHERE CONTROLE = 1");
    Finalize(QStringLiteral("Noêmia"), 2025, 11, kWeekOfOvertime);  // number 71
    SaveRules({Options{.dsrReflex = true, .reducedNightHour = true}, {}});
    window->findChild<QTimer*>(QStringLiteral("Timer1"))->setInterval(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->qryFicha2.RecordCount() == 70; }, 10000));
    fakes.clock.now = QDateTime(QDate(2025, 12, 5), QTime(9, 30));
    Write(kPdfEntry, pdf);
    ASSERT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join("|").toStdString();
    ASSERT_EQ(fakes.files.asked.size(), 1u);
    EXPECT_EQ(fakes.files.asked[0].title, "Resumo para a folha (PDF)");
    EXPECT_TRUE(fakes.files.asked[0].suggested.endsWith("/resumo-folha-2025-12.pdf"));
    EXPECT_EQ(window->statusBar()->currentMessage(),
              "Arquivo gravado: " + QString::fromStdString(pdf.string()) + " (70 cartões)");
    picture(pdf, "resumo-folha");
    EXPECT_EQ(testsupport::pdfPageCount(pdf), 3);
    EXPECT_NE(testsupport::programOutput({"pdfinfo", pdf.string()}).find("842 x 595 pts (A4)"),
              std::string::npos);
    const std::string first = readable(testsupport::pdfText(pdf, 1));
    for (const char* seen :
         {"RESUMO PARA A FOLHA DE PAGAMENTO", "Página 1", "Empresa: Padaria Pão Quente",
          "CPF: 123.456.789-09", "Emitido em 05/12/2025 às 09:30",
          "Regras de cálculo: Opções: reflexo das horas extras no DSR"}) {
        EXPECT_NE(first.find(seen), std::string::npos) << seen << "\n" << first;
    }
    EXPECT_TRUE(has(first, R"(Normais\s+Extras 50%\s+100%\s+Noturnas\s+Reduzidas\s+a Menor\s+DSR)"))
        << first;
    EXPECT_TRUE(has(first, R"(2\s+Nome 2\s+Março\s+08:00\s+00:00\s+00:00\s+00:00\s+00:00\s+)"
                           R"(00:00\s+00:00\s+\(1\))"))
        << first;
    const std::string last = testsupport::pdfText(pdf, 3);
    EXPECT_NE(last.find("Página 3"), std::string::npos) << last;
    EXPECT_TRUE(has(last, R"(Normais\s+Extras 50%)")) << last;
    EXPECT_TRUE(has(last, R"(70\s+Nome 70\s+Março)")) << last;
    EXPECT_TRUE(has(last, R"(71\s+Noêmia\s+Novembro/2025\s+40:00\s+12:30\s+00:00\s+00:00\s+)"
                          R"(00:00\s+00:00\s+03:48)"))
        << last;
    EXPECT_TRUE(has(last, R"(\(1\) Cartão sem os dias guardados: apenas os totais do cartão, sem )"
                          R"(as opções\.)"))
        << last;
    const std::string all = testsupport::pdfText(pdf);
    const std::regex note(R"(\(1\) Cart)");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(all.begin(), all.end(), note), std::sregex_iterator()),
        1);
}

// Every card's summary is worked out off the window's thread, behind a progress box whose
// "Cancelar" stops it: no file is left; an empty list has nothing to summarize.
TEST_P(PayrollWindow, TheSummaryCanBeCancelled) {
    Write(kCsvEntry, csv);
    EXPECT_EQ(fakes.dialogs.TakeTexts(),
              QStringList{QStringLiteral("Não há cartões gravados para salvar no arquivo.")});
    EXPECT_TRUE(fakes.files.asked.empty());

    other->InsertCards(40000);  // pages that take a while
    window->findChild<QTimer*>(QStringLiteral("Timer1"))->setInterval(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->qryFicha2.RecordCount() > 0; }, 10000));
    bool cancelled = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QProgressDialog*>(w);
            if (box != nullptr && box->isVisible() && !cancelled &&
                box->objectName() == "frmProgresso") {
                EXPECT_EQ(box->windowTitle(), "Resumo para a folha");
                if (QPushButton* cancel = box->findChild<QPushButton*>()) {
                    cancelled = true;
                    cancel->click();
                }
            }
        }
    });
    watch.start(20);
    Write(kPdfEntry, pdf);
    watch.stop();
    ASSERT_TRUE(cancelled) << "the summary ended before its box showed";
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(window->statusBar()->currentMessage(),
              "Resumo para a folha cancelado: nenhum arquivo foi gravado.");
    for (const auto& e : fs::directory_iterator(folder->Root())) {
        EXPECT_FALSE(e.path().filename().string().starts_with(".resumo")) << e.path();
    }
}

// The two spreadsheets gain the columns of the options that are on, after their own, which stay
// as they were; with every option off again they are the same bytes as before any was set.
TEST_P(PayrollWindow, TheSpreadsheetsGainTheColumnsOfTheOptions) {
    Finalize(QStringLiteral("Noêmia"), 2025, 11,
             {{2, "08:00", "08:00", "12:00", "13:00", "17:00"},
              {3, "08:00", "08:00", "16:00", "00:00", "00:00"},
              {8, "07:00", "22:00", "05:00", "00:00", "00:00"}});
    other->InsertCard(2, "Antigo", "Março");
    other->Exec(
        "UPDATE FICHA SET T_HNOTURNA = '07:00:00', H_EXTRA3 = '01:00:00' WHERE "
        "CONTROLE = 2");
    window->findChild<QTimer*>(QStringLiteral("Timer1"))->setInterval(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->qryFicha2.RecordCount() == 2; }, 10000));
    const fs::path cardsCsv = folder->Root() / "cartoes.csv";
    const fs::path daysCsv = folder->Root() / "dias.csv";
    const auto write = [&] {
        Write(QStringLiteral("Exportar para planilha (CSV)..."), cardsCsv);
        Write(QStringLiteral("Exportar dias para planilha (CSV)..."), daysCsv);
        EXPECT_TRUE(fakes.dialogs.shown.empty())
            << fakes.dialogs.TakeTexts().join("|").toStdString();
    };
    write();
    const std::string cardsBefore = testsupport::fileContents(cardsCsv);
    const std::string daysBefore = testsupport::fileContents(daysCsv);
    const Table cardsOff = testsupport::csvCells(cardsCsv);
    const Table daysOff = testsupport::csvCells(daysCsv);
    ASSERT_EQ(cardsOff.size(), 3u);
    ASSERT_EQ(daysOff.size(), 5u);  // three days of Noêmia's, one of the old card

    SaveRules(
        {Options{.sundaysAndHolidaysAt100 = true, .reducedNightHour = true, .alerts = true}, {}});
    write();
    const Table cards = testsupport::csvCells(cardsCsv);
    const Table days = testsupport::csvCells(daysCsv);
    ASSERT_EQ(cards.size(), cardsOff.size());
    for (std::size_t r = 0; r < cards.size(); ++r) {
        ASSERT_GE(cards[r].size(), cardsOff[r].size());
        EXPECT_EQ(Table::value_type(cards[r].begin(),
                                    cards[r].begin() + static_cast<long>(cardsOff[r].size())),
                  cardsOff[r]);
    }
    const std::vector<std::string> cardsAdded = {"Horas Normais (regras)",
                                                 "Horas Extras 50% (regras)",
                                                 "Horas 100% (regras)",
                                                 "Horas Noturnas (regras)",
                                                 "Horas Noturnas Reduzidas (regras)",
                                                 "Horas a Menor (regras)",
                                                 "Reflexo no DSR (regras)",
                                                 "Observações (regras)"};
    EXPECT_EQ(Table::value_type(cards[0].begin() + 8, cards[0].end()), cardsAdded);
    EXPECT_EQ(Table::value_type(cards[1].begin() + 8, cards[1].end()),
              (std::vector<std::string>{"10:00", "00:00", "13:00", "07:00", "08:00", "00:00",
                                        "00:00", ""}));
    EXPECT_EQ(Table::value_type(cards[2].begin() + 8, cards[2].end()),
              (std::vector<std::string>{
                  "00:00", "00:00", "00:00", "07:00", "08:00", "00:00", "00:00",
                  "Cartão sem os dias guardados: apenas os totais do cartão, sem as opções."}));

    ASSERT_EQ(days.size(), daysOff.size());
    EXPECT_EQ(Table::value_type(days[0].begin() + 11, days[0].end()),
              (std::vector<std::string>{"Horas Normais (regras)", "Horas Extras 50% (regras)",
                                        "Horas 100% (regras)", "Horas Noturnas (regras)",
                                        "Horas Noturnas Reduzidas (regras)",
                                        "Horas a Menor (regras)", "Observações (regras)"}));
    EXPECT_EQ(Table::value_type(days[1].begin(), days[1].begin() + 11), daysOff[1]);
    EXPECT_EQ(Table::value_type(days[1].begin() + 11, days[1].end()),
              (std::vector<std::string>{"00:00", "00:00", "08:00", "00:00", "00:00", "00:00",
                                        "Feriado: Finados."}));
    EXPECT_EQ(
        Table::value_type(days[2].begin() + 11, days[2].end()),
        (std::vector<std::string>{"08:00", "00:00", "00:00", "00:00", "00:00", "00:00",
                                  "Sem intervalo em jornada de mais de 6 horas (CLT art. 71)."}));
    EXPECT_EQ(
        Table::value_type(days[3].begin() + 11, days[3].end()),
        (std::vector<std::string>{"02:00", "00:00", "05:00", "07:00", "08:00", "00:00",
                                  "Sem intervalo em jornada de mais de 6 horas (CLT art. 71)."}));
    EXPECT_EQ(Table::value_type(days[4].begin() + 11, days[4].end()),
              (std::vector<std::string>{"", "", "", "", "", "", ""}));

    // The alerts alone: no figure, the days' remarks only; the cards' spreadsheet as before.
    SaveRules({Options{.alerts = true}, {}});
    write();
    EXPECT_EQ(testsupport::fileContents(cardsCsv), cardsBefore);
    EXPECT_EQ(testsupport::csvCells(daysCsv)[0].back(), "Observações (regras)");
    EXPECT_EQ(testsupport::csvCells(daysCsv)[0].size(), 12u);

    SaveRules({});
    write();
    EXPECT_EQ(testsupport::fileContents(cardsCsv), cardsBefore);
    EXPECT_EQ(testsupport::fileContents(daysCsv), daysBefore);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, PayrollWindow,
                         ::testing::Values(Engine::Sqlite, Engine::Server),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace
