// Backups of the tables in Dados/Copias/: taken whole and consistent, named by date and time,
// rotated, and brought back into the live database without ever leaving it half-written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>

#include "data/cards/Backups.h"
#include "data/sqlite/Connection.h"
#include "data/EngineError.h"
#include "data/sqlite/Integrity.h"
#include "data/Schema.h"
#include "tests/data/SafetyFixtures.h"
#include "tests/support/DamagedFile.h"
#include "tests/support/FailureText.h"
#include "tests/support/Files.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/TempDataFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono;
using data::BackupFile;
using data::Backups;
using data::EngineError;
using testsupport::namesIn;
using testsupport::RawDatabase;

namespace data {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// BackupFile; without it a failed comparison would print raw bytes.
void PrintTo(const BackupFile& b, std::ostream* out) {
    *out << b.path << " #" << b.sequence;
}
}  // namespace data

namespace {

// A local time without a zone, so the expected file names do not depend on where the tests run.
const local_seconds kMorning = local_days{2026y / December / 22} + 8h + 30min + 15s;

// The text of the engine's failure, "" for none.
constexpr auto errorOf = &testsupport::failureText<EngineError>;

// Sorted by number, so the result can be compared with a plain list whatever the order of storage.
std::vector<std::int64_t> cardsIn(const fs::path& file) {
    return RawDatabase(file).Ints("SELECT CONTROLE FROM FICHA ORDER BY 1");
}

class BackupsTest : public ::testing::Test {
  protected:
    // Must stay first, since the two paths below are taken from it.
    testsupport::TempDataFolder folder;
    fs::path database = folder.DatabaseFile();
    fs::path copias = folder.DataFolder() / "Copias";

    // As many cards as a busy month's, with long names, for a database of many pages.
    void StoreManyCards(int count) {
        // One transaction for all the inserts; committing each card by itself would be far slower.
        RawDatabase raw(database);
        raw.Exec("BEGIN");
        for (int i = 1; i <= count; ++i) {
            raw.InsertCard(i, std::string(40, 'n'), "Dezembro");
        }
        raw.Exec("COMMIT");
    }

    // Adds to the cards already stored, so a test can call it again to change the tables after a
    // backup.
    void StoreCards(std::initializer_list<int> numbers) {
        RawDatabase raw(database);
        for (int n : numbers) {
            raw.InsertCard(n, "Funcionário " + std::to_string(n), "Maio");
        }
    }
};

TEST(BackupFileName, IsSortableAndReadsBack) {
    EXPECT_EQ(data::backupFileName(kMorning), "dalvek-2026-12-22_08-30-15.db");
    EXPECT_EQ(data::backupFileName(kMorning, 2), "dalvek-2026-12-22_08-30-15_2.db");
    // Later names sort after earlier ones, a second backup in the same second after the first.
    EXPECT_LT(data::backupFileName(kMorning), data::backupFileName(kMorning, 2));
    // The name of second 15 with "_9" still sorts before the plain name of second 16, because the
    // time is compared first.
    EXPECT_LT(data::backupFileName(kMorning, 9), data::backupFileName(kMorning + 1s));

    // Adding 15:29:44 to 08:30:15 gives 23:59:59, the last second of a day.
    for (int sequence : {1, 2, 17, 999}) {
        const auto parsed = data::parseBackupFileName(
            "/d/Copias/" + data::backupFileName(kMorning + 15h + 29min + 44s, sequence));
        ASSERT_TRUE(parsed) << sequence;
        EXPECT_EQ(parsed->taken, kMorning + 15h + 29min + 44s);
        EXPECT_EQ(parsed->sequence, sequence);
    }
    // Besides foreign names, this refuses impossible dates and hours and any spelling the
    // formatter does not produce. A first backup has no suffix, so "_1" is refused, as is "_02",
    // and each backup keeps exactly one valid name.
    for (const char* other :
         {"dalvek-2026-12-22_08-30-15.db-wal", "dalvek-2026-02-30_08-30-15.db",
          "dalvek-2026-12-22_24-00-00.db", "dalvek-2026-12-22_08-30-15_1.db",
          "dalvek-2026-12-22_08-30-15_02.db", "dalvek-2026-12-22_08-30-15_x.db",
          "dalvek-2026-12-22_08-30-15-danificado.db", "dalvek-2026-12-22 08-30-15.db", "dalvek.db",
          "dalvek-copia.tmp-Ab12Cd"}) {
        EXPECT_FALSE(data::parseBackupFileName(other)) << other;
    }
}

// Byte 18 of an SQLite file tells its journal mode: 1 is the rollback journal and 2 the
// write-ahead log, which would need extra files beside the copy just to be read.
TEST_F(BackupsTest, TakesAWholeCopyWithTheDatabasesPermissions) {
    StoreCards({1, 2, 3});
    ASSERT_EQ(::chmod(database.c_str(), 0660), 0);
    const BackupFile taken = Backups(database).Take(kMorning);

    EXPECT_EQ(taken.path, copias / "dalvek-2026-12-22_08-30-15.db");
    EXPECT_EQ(cardsIn(taken.path), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(data::integrityCheck(*data::Connection::OpenReadOnly(taken.path)), std::nullopt);
    EXPECT_EQ(fs::status(taken.path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::group_write);
    // A file of its own, with no journal beside it, that opens without writing anything.
    EXPECT_EQ(safety::bytesOf(taken.path)[18], 1);
    // Checked after the copy was opened twice above, so any journal file that reading it had
    // created would show up here.
    EXPECT_EQ(namesIn(copias), (std::vector<std::string>{"dalvek-2026-12-22_08-30-15.db"}));
}

// A backup named after now was taken while the clock ran ahead: its name says nothing of when,
// so it is listed after every other, and the newest offered is one taken by the right clock.
TEST_F(BackupsTest, ABackupNamedAfterNowIsListedAsTheOldest) {
    Backups backups(database);
    const BackupFile ahead = backups.Take(kMorning + 24h * 30);
    const BackupFile earlier = backups.Take(kMorning - 24h);
    const BackupFile latest = backups.Take(kMorning);
    EXPECT_EQ(backups.List(kMorning + 1min), (std::vector<BackupFile>{latest, earlier, ahead}));
    EXPECT_EQ(backups.List(kMorning + 24h * 31), (std::vector<BackupFile>{ahead, latest, earlier}));
}

TEST_F(BackupsTest, TwoInOneSecondGetNamesOfTheirOwnAndAreListedNewestFirst) {
    Backups backups(database);
    const BackupFile first = backups.Take(kMorning);
    const BackupFile second = backups.Take(kMorning);
    const BackupFile third = backups.Take(kMorning);
    // Taken last but dated a day earlier, and expected at the end of the list: the order follows
    // the time in the name, not the moment the file was made.
    const BackupFile earlier = backups.Take(kMorning - 24h);
    EXPECT_EQ(second.path.filename(), "dalvek-2026-12-22_08-30-15_2.db");
    EXPECT_EQ(third.sequence, 3);
    EXPECT_EQ(backups.List(), (std::vector<BackupFile>{third, second, first, earlier}));
}

TEST_F(BackupsTest, IsOneConsistentReadWhileAnotherProgramWrites) {
    StoreCards({1});
    RawDatabase other(database);
    // Takes the write lock at once and holds it through the backup. Take has to finish without
    // waiting for the COMMIT and without seeing card 2.
    other.Exec("BEGIN IMMEDIATE");
    other.InsertCard(2, "Ainda não gravado");
    const BackupFile taken = Backups(database).Take(kMorning);
    other.Exec("COMMIT");
    EXPECT_EQ(cardsIn(taken.path), (std::vector<std::int64_t>{1}));
}

TEST_F(BackupsTest, HoldsTheDatabaseAsItWasWhenItsReadBeganAndCanBeStopped) {
    StoreCards({1});
    RawDatabase other(database);
    int told = 0;
    // The braces hold an optional stop flag, null here, and a callback that runs once the copy's
    // read has begun. A card committed from inside it must reach the live database but not the
    // copy.
    const BackupFile taken = Backups(database).Take(
        kMorning, {nullptr, [&] {
                       ++told;
                       other.InsertCard(2, "Gravado depois");  // committed during the copy
                   }});
    EXPECT_EQ(told, 1);
    EXPECT_EQ(cardsIn(taken.path), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(cardsIn(database), (std::vector<std::int64_t>{1, 2}));

    // Stopped (by a flag any thread may set): nothing is left behind, not even a temporary file.
    std::atomic<bool> stop{false};
    const std::string text = errorOf([&] {
        // The flag is still false when Take starts and is set from the callback, so the copy is
        // broken off after its read has begun. The time an hour later gives it a name of its own,
        // so a leftover could not hide behind the first backup.
        Backups(database).Take(kMorning + 1h, {&stop, [&] { stop = true; }});
    });
    EXPECT_NE(text.find("a cópia foi interrompida"), std::string::npos) << text;
    EXPECT_EQ(namesIn(copias), std::vector<std::string>{taken.path.filename().string()});
}

TEST_F(BackupsTest, TheFolderTakesTheDataFoldersModeWhateverTheUmask) {
    // A data folder shared by a group: setgid and group-writable, as the package makes it.
    ASSERT_EQ(::chmod(folder.DataFolder().c_str(), 02775), 0);
    ASSERT_EQ(::chmod(database.c_str(), 0664), 0);
    // A mask of 077 strips every group permission from newly created files and folders, so the
    // modes checked below can only come from setting them explicitly. The old mask is put back
    // before the next ASSERT, which could leave the test early.
    const mode_t umask = ::umask(077);
    const BackupFile taken = Backups(database).Take(kMorning);
    ::umask(umask);
    struct stat st {};
    ASSERT_EQ(::stat(copias.c_str(), &st), 0);
    // The mask 07777 keeps the setgid bit in the comparison, which lets new files inherit the
    // folder's group.
    EXPECT_EQ(st.st_mode & 07777, 02775u);
    ASSERT_EQ(::stat(taken.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
}

TEST_F(BackupsTest, KeepsTheNewestAndNothingElseOfTheFolderIsTouched) {
    fs::create_directories(copias);
    safety::writeBytes(copias / "anotações.txt", "minhas");
    safety::writeBytes(copias / "dalvek-antiga.db", "minha cópia");
    // With a limit of 3, the five backups of 22 to 26 December end as those of the 24th, 25th and
    // 26th. The other .db file does not have a backup's name, so it is neither counted nor
    // deleted.
    Backups backups(database, 3);
    for (int day = 0; day < 5; ++day) {
        backups.Take(kMorning + days{day});
    }
    EXPECT_EQ(namesIn(copias),
              (std::vector<std::string>{"anotações.txt", "dalvek-2026-12-24_08-30-15.db",
                                        "dalvek-2026-12-25_08-30-15.db",
                                        "dalvek-2026-12-26_08-30-15.db", "dalvek-antiga.db"}));
}

// The clock was once years ahead, and the folder holds the backups named after it. A new
// backup is never the one removed, and those named after the new one's time, whose file times
// come from the same wrong clock, count as the oldest.
TEST_F(BackupsTest, BackupsNamedInTheFutureCountAsTheOldestAndTheNewOneStays) {
    const local_seconds ahead = local_days{2031y / December / 1} + 8h;
    const struct {
        int keep;
        int past;    // backups taken on the days before, at the right time
        int future;  // and named on the days from `ahead` on
        std::vector<std::string> left;
    } cases[] = {
        {30, 0, 30, {}},
        {3, 2, 3, {"dalvek-2026-12-20_08-30-15.db", "dalvek-2026-12-21_08-30-15.db"}},
        {1, 0, 2, {}},
        {4,
         1,
         5,
         {"dalvek-2026-12-21_08-30-15.db", "dalvek-2031-12-05_08-00-00.db",
          "dalvek-2031-12-04_08-00-00.db"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("keep " + std::to_string(c.keep));
        fs::remove_all(copias);
        Backups backups(database, c.keep);
        const fs::path model = backups.Take(kMorning - days{c.past + 1}).path;
        for (int d = 1; d <= c.past; ++d) {
            fs::copy_file(model, copias / data::backupFileName(kMorning - days{d}));
        }
        for (int d = 0; d < c.future; ++d) {
            fs::copy_file(model, copias / data::backupFileName(ahead + days{d}));
        }
        fs::remove(model);

        const BackupFile taken = backups.Take(kMorning);

        std::vector<std::string> left{taken.path.filename().string()};
        if (c.keep == 30) {  // 29 of the 30 named in the future, the earliest of them gone
            for (int d = 29; d >= 1; --d) {
                left.push_back(data::backupFileName(ahead + days{d}));
            }
        }
        left.insert(left.end(), c.left.rbegin(), c.left.rend());
        std::vector<std::string> listed;
        for (const BackupFile& b : backups.List()) {
            listed.push_back(b.path.filename().string());
        }
        // Which are kept (their order is ABackupNamedAfterNowIsListedAsTheOldest's).
        std::sort(left.begin(), left.end(), std::greater<>());
        std::sort(listed.begin(), listed.end(), std::greater<>());
        EXPECT_EQ(listed, left);
        EXPECT_EQ(cardsIn(taken.path), cardsIn(database));
    }
}

TEST_F(BackupsTest, AFailureIsReportedInPortugueseAndLeavesNoBackup) {
    // A plain file where the backup folder belongs makes creating the folder fail.
    safety::writeBytes(copias, "um arquivo no lugar da pasta");
    const std::string text = errorOf([&] { Backups(database).Take(kMorning); });
    EXPECT_TRUE(text.starts_with("Não foi possível fazer a cópia de segurança do banco de dados " +
                                 database.string() + " em " + copias.string() + ": "))
        << text;

    fs::remove(copias);
    // The second failure has another cause, a missing database, but starts with the same sentence,
    // and listing still gives an empty result instead of an error.
    fs::remove(database);
    EXPECT_TRUE(errorOf([&] {
                    Backups(database).Take(kMorning);
                }).starts_with("Não foi possível fazer a cópia de segurança"));
    EXPECT_TRUE(Backups(database).List().empty());
}

// Takes a backup in a child process that may write at most `limit` bytes to any one file and
// is killed by the kernel when it tries more, as a crash in the middle of the copy.
int inChildLimitedTo(rlim_t limit, const std::function<void()>& action) {
    // Empties the output buffer before it is duplicated, so the child cannot print the parent's
    // pending text a second time.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // SIGXFSZ keeps its default action here, so going past the limit kills the child with no
        // chance to clean up.
        const rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        try {
            // Works on the child's copy of the test's memory; the parent sees its effects only in
            // the files and in the wait status.
            action();
        } catch (const EngineError&) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal means the copy was cut off, exit code 3 an EngineError, and 0 that the action
    // finished.
    return status;
}

TEST_F(BackupsTest, AKilledBackupLeavesNothingUnderABackupsNameAndIsCleanedUpAfter) {
    StoreManyCards(400);
    // The names and months of 400 cards alone take 400 x 48 = 19,200 bytes, more than the 16,384
    // allowed, so the copy cannot finish.
    const int killed = inChildLimitedTo(16384, [&] { Backups(database).Take(kMorning); });
    ASSERT_TRUE(WIFSIGNALED(killed));
    EXPECT_EQ(WTERMSIG(killed), SIGXFSZ);
    EXPECT_TRUE(Backups(database).List().empty());
    for (const std::string& name : namesIn(copias)) {
        EXPECT_TRUE(name.starts_with("dalvek-copia.tmp-")) << name;  // the killed copy's
    }

    // The next backup clears away the killed copy's file as well as making its own, so a single
    // name remains.
    const BackupFile taken = Backups(database).Take(kMorning);
    EXPECT_EQ(namesIn(copias), (std::vector<std::string>{taken.path.filename().string()}));
    EXPECT_EQ(cardsIn(taken.path).size(), 400u);
}

TEST(DailyBackup, IsDueUntilOneWasTakenToday) {
    const testsupport::TempDataFolder folder;
    const fs::path copias = folder.DataFolder() / "Copias";
    const year_month_day today{2026y / December / 22};
    EXPECT_TRUE(data::dailyBackupDue(copias, today));  // no folder yet

    Backups backups(folder.DatabaseFile());
    // The last second of the day before. Whether a backup is due goes by the calendar date and not
    // by hours passed, so this one does not count for the 22nd, although the next, one second
    // later, does.
    backups.Take(local_days{2026y / December / 21} + 23h + 59min + 59s);
    EXPECT_TRUE(data::dailyBackupDue(copias, today));
    // Adding 0s turns the date into a time in seconds, midnight, the earliest moment that counts
    // as that day.
    backups.Take(local_days{today} + 0s);
    EXPECT_FALSE(data::dailyBackupDue(copias, today));
    EXPECT_TRUE(data::dailyBackupDue(copias, year_month_day{2026y / December / 23}));
}

// ---- bringing a backup back

TEST_F(BackupsTest, RestoreBringsTheCardsBackAfterBackingUpTheTablesAsTheyAre) {
    StoreCards({1, 2});
    Backups backups(database);
    const BackupFile chosen = backups.Take(kMorning);
    // From here on the live tables differ from the chosen backup: it holds cards 1 and 2, and
    // after the next line they hold 2 and 3. That lets the checks tell the two apart.
    RawDatabase(database).Exec("DELETE FROM FICHA WHERE CONTROLE = 1");
    StoreCards({3});

    // Returns the path of the backup made of the tables being replaced, so a restore can itself be
    // undone.
    const fs::path previous = backups.Restore(chosen.path, kMorning + 1h);

    EXPECT_EQ(cardsIn(database), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(previous, copias / "dalvek-2026-12-22_09-30-15.db");
    EXPECT_EQ(cardsIn(previous), (std::vector<std::int64_t>{2, 3}));
    // The backup file is not in write-ahead mode, so the restored database must not take over that
    // property from it.
    EXPECT_EQ(RawDatabase(database).Text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(data::quickCheck(database), std::nullopt);
    EXPECT_TRUE(fs::exists(chosen.path));
}

TEST_F(BackupsTest, RestoreRefusesAFileThatIsNotASoundDatabaseOfTheProgram) {
    StoreCards({7});
    const fs::path wrongShape = folder.Root() / "sem-h-menor.db";
    // The program's schema with one column cut out: a sound SQLite file that still lacks something
    // the program needs.
    safety::makeDatabase(wrongShape, safety::schemaWith({{",\n    H_MENOR VARCHAR(15)", ""}}));
    const fs::path text = folder.Root() / "texto.db";
    safety::writeBytes(text, "isto não é um banco de dados\n");
    const fs::path damaged = folder.Root() / "danificado.db";
    {
        Backups source(database);
        // Copied out of the backup folder, which is then deleted, so that a backup found there
        // later could only come from a refused restore.
        fs::copy_file(source.Take(kMorning).path, damaged);
        fs::remove_all(copias);
        // The card table's first page gets a header no page can have.
        const auto root =
            *RawDatabase(damaged).Int("SELECT rootpage FROM sqlite_schema WHERE name = 'FICHA'");
        // Pages are numbered from 1 and are 4096 bytes long here, so root page 5 would start at
        // byte 4 x 4096 = 16,384. The file header on page 1 stays intact, so the file still opens
        // and the damage has to be found by checking its contents.
        std::string bytes = safety::bytesOf(damaged);
        bytes.replace(static_cast<std::size_t>(root - 1) * 4096, 8, 8, '\x5A');
        safety::writeBytes(damaged, bytes);
    }
    const std::string before = safety::bytesOf(database);
    // Each reason is a fragment looked for inside the message; those ending in an open parenthesis
    // stop where SQLite's own words begin.
    const struct {
        fs::path file;
        const char* why;
    } refused[] = {
        {wrongShape, "ela não tem as tabelas do programa (falta na tabela FICHA a coluna H_MENOR)"},
        {text, "ela não é um banco de dados legível (file is not a database"},
        {damaged, "ela está danificada ("},
        {database, "ela é o próprio banco de dados"},
        {folder.Root() / "nenhum.db", "No such file or directory"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.file);
        const std::string message = errorOf([&] { Backups(database).Restore(r.file, kMorning); });
        EXPECT_TRUE(
            message.starts_with("A cópia " + r.file.string() + " não pode ser restaurada: "))
            << message;
        EXPECT_NE(message.find(r.why), std::string::npos) << message;
        EXPECT_TRUE(message.ends_with(". Nada foi alterado.")) << message;
        // Compared inside EXPECT_TRUE so that a failure does not print two whole database files.
        EXPECT_TRUE(safety::bytesOf(database) == before) << "the database was changed";
        EXPECT_TRUE(Backups(database).List().empty());  // refused before anything was copied
    }
}

TEST_F(BackupsTest, TheBackupBeingRestoredOutlivesTheRotation) {
    Backups backups(database, 2);
    const BackupFile oldest = backups.Take(kMorning);
    backups.Take(kMorning + 1h);
    // The limit is 2, and the backup made before restoring is the third. Plain rotation would
    // delete the oldest, the very file being restored, so that one is spared and three remain.
    backups.Restore(oldest.path, kMorning + 2h);
    EXPECT_TRUE(fs::exists(oldest.path));
    EXPECT_EQ(backups.List().size(), 3u);
}

TEST_F(BackupsTest, RestoreMakesAMissingDatabaseFromTheBackup) {
    StoreCards({4, 5});
    Backups backups(database);
    const BackupFile chosen = backups.Take(kMorning);
    fs::remove(database);

    // With no database there is nothing to back up first, so the returned path is empty.
    EXPECT_EQ(backups.Restore(chosen.path, kMorning), fs::path());
    EXPECT_EQ(cardsIn(database), (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(RawDatabase(database).Text("PRAGMA journal_mode"), "wal");
    // Neither a temporary file nor a journal may be left beside the new database.
    EXPECT_EQ(namesIn(folder.DataFolder()), (std::vector<std::string>{"Copias", "dalvek.db"}));
}

// Over a damaged database, the one case the start-up's box sends the operator here: its bytes
// are kept under a damaged copy's name, which is never listed, offered or rotated, and the
// backup comes back, whatever the damage.
TEST_F(BackupsTest, RestoreOverADamagedDatabaseKeepsItsBytesAsDamagedAndBringsTheBackupBack) {
    const struct {
        const char* damage;
        std::function<void(const fs::path&)> make;
    } damages[] = {
        {"not a database",
         [](const fs::path& db) { safety::writeBytes(db, std::string(3 * 4096, '\x7F')); }},
        {"truncated to half",
         [](const fs::path& db) { fs::resize_file(db, fs::file_size(db) / 2); }},
        // Every card still reads; only a look at every page finds it.
        {"a free page overwritten", [](const fs::path& db) { testsupport::damageFreePages(db); }},
    };
    for (const auto& d : damages) {
        // A backup of the folder, or one brought from elsewhere into a folder without any.
        for (const bool fromElsewhere : {false, true}) {
            SCOPED_TRACE(std::string(d.damage) + (fromElsewhere ? ", from elsewhere" : ""));
            fs::remove_all(copias);
            for (const char* suffix : {"", "-wal", "-shm"}) {
                fs::remove(database.string() + suffix);
            }
            data::createDatabase(folder.DataFolder());
            StoreManyCards(400);
            Backups backups(database);
            BackupFile chosen = backups.Take(kMorning);
            if (fromElsewhere) {
                const fs::path brought = folder.Root() / "pendrive.db";
                fs::rename(chosen.path, brought);
                fs::remove_all(copias);
                chosen.path = brought;
            }
            StoreCards({401});
            d.make(database);
            ASSERT_TRUE(data::foundDamaged(database));
            const std::string damaged = safety::bytesOf(database);

            const fs::path previous = backups.Restore(chosen.path, kMorning + 1min);

            EXPECT_EQ(previous, copias / "dalvek-2026-12-22_08-31-15-danificado.db");
            EXPECT_TRUE(safety::bytesOf(previous) == damaged) << "the damaged bytes were not kept";
            EXPECT_EQ(cardsIn(database).size(), 400u);
            EXPECT_EQ(data::quickCheck(database), std::nullopt);
            EXPECT_FALSE(data::foundDamaged(database));
            EXPECT_EQ(RawDatabase(database).Text("PRAGMA journal_mode"), "wal");
            EXPECT_EQ(backups.List(),
                      fromElsewhere ? std::vector<BackupFile>{} : std::vector<BackupFile>{chosen});
        }
    }
}

TEST_F(BackupsTest, ARestoreKilledHalfwayLeavesTheDatabaseAsItWas) {
    StoreManyCards(400);
    Backups backups(database);
    const BackupFile big = backups.Take(kMorning);
    {
        // The block ends this connection before the fork, as an SQLite connection must not be
        // carried into a child process. VACUUM shrinks the file, and the limit below is worked out
        // from its size.
        RawDatabase raw(database);
        raw.Exec("DELETE FROM FICHA WHERE CONTROLE > 1");
        raw.Exec("VACUUM");
    }
    // Room for the backup of the small tables, not for the big one's pages in the log.
    const int killed = inChildLimitedTo(fs::file_size(database) + 8192, [&] {
        Backups(database).Restore(big.path, kMorning + 1h);
    });
    ASSERT_TRUE(WIFSIGNALED(killed));
    EXPECT_EQ(WTERMSIG(killed), SIGXFSZ);
    // The child died before its transaction was committed, so SQLite disregards the pages it had
    // already logged, and the single remaining card is read as before.
    EXPECT_EQ(cardsIn(database), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(data::quickCheck(database), std::nullopt);

    // The same backup restores normally once the limit is gone, so the interrupted attempt left
    // nothing that blocks a later one.
    backups.Restore(big.path, kMorning + 2h);
    EXPECT_EQ(cardsIn(database).size(), 400u);
}

}  // namespace
