// The looks at the database of every start, from the program's own start-up: tables without the
// columns the program needs end the start and are left as they were; a damaged file is told,
// with the newest backup, and the window opens as before. Beside the shown window, once a day,
// the whole file is checked and the day's first backup taken; damage it finds is told, and gets
// no backup; closing the window stops it and leaves nothing half-made.
#include <QApplication>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/StartUp.h"
#include "data/cards/Backups.h"
#include "tests/data/SafetyFixtures.h"
#include "tests/support/DamagedFile.h"
#include "tests/support/Files.h"
#include "tests/support/HeldDailyCheck.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

using testsupport::Box;

// Each test shapes the database file, and any backup or obstacle it needs, before it calls Start()
// itself, because the looks under test happen during that call.
class StartUpChecks : public testsupport::MainWindowTest {
  protected:
    bool StartsWindow() const override { return false; }

    Tfrmprincipal* Start() { return StartAsTheProgram(); }
    // The wait keeps the event loop running while it polls. After 30 seconds it gives up with a
    // failed expectation, and the test still goes on to its later checks.
    void WaitForTheDailyCheck() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->DailyCheckRunning(); }, 30000));
    }

    std::vector<std::string> Copias() const {
        return testsupport::namesIn(folder->DataFolder() / "Copias");
    }

    // Initialised from the folder before SetUp() runs, so the base class must have made the folder
    // by the end of its constructor.
    fs::path database = folder->DatabaseFile();
};

// Each shape is a piece of the schema's text with its replacement. The third adds a column instead
// of removing one: a NOT NULL column without a default makes SQLite refuse any insert that does
// not name it.
TEST_F(StartUpChecks, TablesWithoutWhatTheProgramNeedsEndTheStartAndAreLeftAsTheyWere) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> changes;
        const char* told;
    } shapes[] = {
        {"a card column missing",
         {{",\n    H_MENOR VARCHAR(15)", ""}},
         "falta na tabela FICHA a coluna H_MENOR"},
        {"the company name missing",
         {{"Nome_Empresa VARCHAR(60),\n    ", ""}},
         "falta na tabela Info a coluna Nome_Empresa"},
        {"a column the program leaves empty required",
         {{"H_MENOR VARCHAR(15)", "H_MENOR VARCHAR(15),\n    SETOR VARCHAR(10) NOT NULL"}},
         "a coluna SETOR da tabela FICHA exige um valor"},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        // The rounds share one folder, so each replaces the previous round's file and clears its
        // boxes. Otherwise the count of exactly one box would fail from the second round on.
        fs::remove(database);
        safety::makeDatabase(database, safety::schemaWith(shape.changes));
        const std::string before = safety::bytesOf(database);
        fakes.dialogs.Clear();

        EXPECT_EQ(Start(), nullptr);
        EXPECT_FALSE(AMainWindowExists());
        ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
        const Box& box = fakes.dialogs.shown[0];
        EXPECT_EQ(box.kind, Box::Failure);
        const std::string text = box.text.toStdString();
        EXPECT_TRUE(text.starts_with("O banco de dados " + database.string() +
                                     " não tem as tabelas de que o programa precisa, e nada foi "
                                     "alterado nele:"))
            << text;
        EXPECT_NE(text.find(shape.told), std::string::npos) << text;
        EXPECT_TRUE(fakes.sound.played.isEmpty());  // the window's show step never ran
        // Compared inside EXPECT_TRUE so that a failure prints the short message and not the bytes
        // of two database files.
        EXPECT_TRUE(safety::bytesOf(database) == before) << "the file was changed";
        EXPECT_TRUE(Copias().empty());
    }
}

TEST_F(StartUpChecks, ADamagedFileIsToldWithItsNewestBackupAndTheWindowStillOpens) {
    // Taken while the file is still whole, so it must come before the overwrite below. Its time
    // gives the name expected later: 21 December 2026 at 17:05 becomes
    // dalvek-2026-12-21_17-05-00.db.
    data::Backups(database).Take(local_days{2026y / December / 21} + 17h + 5min);
    {
        // Opening for both reading and writing keeps the rest of the file and replaces only its
        // first 35 bytes, where SQLite looks for its signature. The block closes the stream, so
        // the bytes are on file before the start reads them.
        std::fstream f(database, std::ios::binary | std::ios::in | std::ios::out);
        f.write("Isto não é mais um banco de dados.", 35);
    }
    ASSERT_NE(Start(), nullptr);
    ASSERT_GE(fakes.dialogs.shown.size(), 1u);
    const Box& told = fakes.dialogs.shown[0];
    EXPECT_EQ(told.kind, Box::Failure);
    const std::string text = told.text.toStdString();
    EXPECT_TRUE(text.starts_with("O banco de dados " + database.string() + " está danificado: "))
        << text;
    EXPECT_NE(text.find("A cópia de segurança mais recente é dalvek-2026-12-21_17-05-00.db, de "
                        "21/12/2026 às 17:05:00"),
              std::string::npos)
        << text;
    // Then the window's own show step meets the file, as it always did.
    for (std::size_t i = 1; i < fakes.dialogs.shown.size(); ++i) {
        EXPECT_NE(fakes.dialogs.shown[i].text.toStdString().find("file is not a database"),
                  std::string::npos);
    }
    EXPECT_FALSE(window->DailyCheckRunning());  // the damage was told already
    // Only the older backup is there: the damaged file was not copied as a new one.
    EXPECT_EQ(Copias(), std::vector<std::string>{"dalvek-2026-12-21_17-05-00.db"});
}

TEST_F(StartUpChecks, TheDaysFirstBackupIsTakenOnceADayBesideTheWindow) {
    testsupport::RawDatabase(database).InsertCard(1, "Um");
    ASSERT_NE(Start(), nullptr);
    EXPECT_TRUE(window->isVisible());
    WaitForTheDailyCheck();
    EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.TakeTexts().join("|").toStdString();
    // Named after the window's clock, which the tests fix at 22/12/2026 08:30.
    EXPECT_EQ(Copias(), std::vector<std::string>{"dalvek-2026-12-22_08-30-00.db"});

    // A second start on the same clock day finds that day's backup, so the check must not be
    // running even right after the start, and the count stays at one.
    CloseWindow();
    ASSERT_NE(Start(), nullptr);
    EXPECT_FALSE(window->DailyCheckRunning());
    EXPECT_EQ(Copias().size(), 1u);

    CloseWindow();
    // One day later at the same hour the check is due again. It adds a second file dated the 23rd
    // and keeps the one from the 22nd.
    fakes.clock.now = fakes.clock.now.addDays(1);
    ASSERT_NE(Start(), nullptr);
    WaitForTheDailyCheck();
    EXPECT_EQ(Copias(), (std::vector<std::string>{"dalvek-2026-12-22_08-30-00.db",
                                                  "dalvek-2026-12-23_08-30-00.db"}));
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

TEST_F(StartUpChecks, ADailyBackupThatCannotBeTakenIsToldAndTheWorkGoesOn) {
    // A plain file takes the name the backup folder needs, so the folder cannot be created or
    // written into.
    safety::writeBytes(folder->DataFolder() / "Copias", "um arquivo no lugar da pasta");
    ASSERT_NE(Start(), nullptr);
    WaitForTheDailyCheck();
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    const QString told = fakes.dialogs.shown[0].text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("Não foi possível fazer a cópia de segurança do "
                                               "banco de dados ")))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral("\rO sistema continua funcionando; a cópia do dia "
                                             "será feita na próxima vez que ele for aberto.")))
        << told.toStdString();
    // The failed backup must not cost the operator the session: the card table is still open, and
    // a click still leads to an enabled calculation button.
    EXPECT_TRUE(window->qryFicha.Active());
    Click(ui().btnec);
    EXPECT_TRUE(ui().btnCalcF->isEnabled());
}

TEST_F(StartUpChecks, DamageTheDailyCheckFindsIsToldWithTheNewestBackupAndGetsNone) {
    data::Backups(database).Take(local_days{2026y / December / 21} + 17h + 5min);
    // Done after the backup, so that copy is whole. Free pages hold no rows, which is why the
    // cards still read and the start itself tells nothing; the damage shows only when the whole
    // file is checked.
    testsupport::damageFreePages(database);
    ASSERT_NE(Start(), nullptr);
    EXPECT_TRUE(window->qryFicha.Active());  // every card still reads
    WaitForTheDailyCheck();
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u) << fakes.dialogs.TakeTexts().join("|").toStdString();
    const Box& told = fakes.dialogs.shown[0];
    EXPECT_EQ(told.kind, Box::Failure);
    const std::string text = told.text.toStdString();
    EXPECT_TRUE(text.starts_with("O banco de dados " + database.string() + " está danificado: "))
        << text;
    EXPECT_NE(text.find("freelist"), std::string::npos) << text;
    EXPECT_NE(text.find("dalvek-2026-12-21_17-05-00.db"), std::string::npos) << text;
    EXPECT_EQ(Copias(), std::vector<std::string>{"dalvek-2026-12-21_17-05-00.db"});
}

// Closed while the daily check copies the tables, the window stops it and no backup is left,
// not even half of one; closed after the check ended, the day's whole backup stays.
TEST_F(StartUpChecks, ClosingTheWindowStopsTheDailyCheckAndLeavesNothingHalfMade) {
    testsupport::RawDatabase(database).InsertCards(20000);
    // The order matters. The round closed while copying leaves no backup, so the check is still
    // due that same day for the second round; the other way round, the finished backup would keep
    // the check from running.
    for (const bool whileCopying : {true, false}) {
        SCOPED_TRACE(whileCopying ? "closed while it copies" : "closed after it ended");
        // Set up before the start so that the check meets it, and destroyed at the end of the
        // round, so the second round runs unheld.
        std::optional<testsupport::HeldDailyCheck> held;
        if (whileCopying) {
            held.emplace(testsupport::HeldDailyCheck::At::Copying);
        }
        ASSERT_NE(Start(), nullptr);
        // Read at once, since after the wait or the closing it would no longer tell whether the
        // check had begun with the start. It is judged at the end of the round.
        const bool running = window->DailyCheckRunning();
        if (held) {
            // Without this wait the window could close before any copying began, and an empty
            // folder would prove nothing about a half-made backup.
            ASSERT_TRUE(QTest::qWaitFor([&] { return held->Reached(); }, 30000));
        } else {
            WaitForTheDailyCheck();
        }
        CloseWindow();
        const auto names = Copias();
        if (whileCopying) {
            // The name is read only when the expectation fails, so front() is not called on an
            // empty list.
            EXPECT_TRUE(names.empty()) << names.front();
        } else {
            ASSERT_EQ(names, std::vector<std::string>{"dalvek-2026-12-22_08-30-00.db"});
            // Counting all 20000 cards in the backup shows that it is complete and not merely
            // present under the right name.
            EXPECT_EQ(testsupport::RawDatabase(folder->DataFolder() / "Copias" / names[0])
                          .Int("SELECT count(*) FROM FICHA"),
                      20000);
        }
        EXPECT_TRUE(running);
        EXPECT_TRUE(fakes.dialogs.shown.empty());
    }
}

}  // namespace
