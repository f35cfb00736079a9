// The daily look at the database, on a thread of its own: the day's backup of a sound database,
// damage found and told with no backup taken, and a stop at any moment that leaves no half-made
// file behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/cards/Backups.h"
#include "data/cards/DailyCheck.h"
#include "data/sqlite/Integrity.h"
#include "tests/data/SafetyFixtures.h"
#include "tests/support/DamagedFile.h"
#include "tests/support/Files.h"
#include "tests/support/HeldDailyCheck.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/TempDataFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono;
using data::DailyCheck;

namespace {

const local_seconds kMorning = local_days{2026y / December / 22} + 8h + 30min;

class DailyCheckTest : public ::testing::Test {
  protected:
    // Runs a check to its end; the outcome, and whether `done` ran on a thread of its own.
    DailyCheck::Outcome Run(bool* elsewhere = nullptr) {
        DailyCheck::Outcome outcome;
        std::thread::id ranOn;
        DailyCheck check(database, 30, kMorning, [&](const DailyCheck::Outcome& o) {
            outcome = o;
            ranOn = std::this_thread::get_id();
        });
        check.Wait();
        EXPECT_TRUE(check.Ended());
        if (elsewhere != nullptr) {
            *elsewhere = ranOn != std::this_thread::get_id();
        }
        return outcome;
    }

    std::vector<std::string> Copias() const {
        return testsupport::namesIn(folder.DataFolder() / "Copias");
    }

    testsupport::TempDataFolder folder;
    fs::path database = folder.DatabaseFile();
};

TEST_F(DailyCheckTest, ASoundDatabaseGetsTheDaysBackupOffTheCallersThread) {
    testsupport::RawDatabase(database).InsertCard(1, "Um");
    bool elsewhere = false;
    const DailyCheck::Outcome outcome = Run(&elsewhere);
    EXPECT_TRUE(elsewhere);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.damage, std::nullopt);
    EXPECT_EQ(outcome.backupFailure, "");
    ASSERT_TRUE(outcome.backup);
    EXPECT_EQ(outcome.backup->path.filename(), "dalvek-2026-12-22_08-30-00.db");
    EXPECT_EQ(testsupport::RawDatabase(outcome.backup->path).Ints("SELECT CONTROLE FROM FICHA"),
              std::vector<std::int64_t>{1});
}

TEST_F(DailyCheckTest, DamageIsToldAndGetsNoBackup) {
    testsupport::damageFreePages(database);
    const DailyCheck::Outcome outcome = Run();
    ASSERT_TRUE(outcome.damage);
    EXPECT_NE(outcome.damage->find("freelist"), std::string::npos) << *outcome.damage;
    EXPECT_FALSE(outcome.backup);
    EXPECT_TRUE(Copias().empty());
}

TEST_F(DailyCheckTest, AMissingDatabaseIsLeftAlone) {
    fs::remove(database);
    const DailyCheck::Outcome outcome = Run();
    EXPECT_EQ(outcome.damage, std::nullopt);
    EXPECT_FALSE(outcome.backup);
    EXPECT_EQ(outcome.backupFailure, "");
    EXPECT_TRUE(Copias().empty());
}

// Stopped while it checks, while it copies or after it ended: the backup folder then holds a
// whole backup or none, and never a temporary file.
TEST_F(DailyCheckTest, AStopAtAnyMomentLeavesNoHalfMadeBackup) {
    using At = testsupport::HeldDailyCheck::At;
    testsupport::RawDatabase(database).InsertCards(20000);
    const struct {
        const char* moment;
        std::optional<At> held;  // where it is stopped; nothing: after it ended
    } moments[] = {
        {"while it checks", At::Checking},
        {"while it copies", At::Copying},
        {"after it ended", std::nullopt},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.moment);
        fs::remove_all(folder.DataFolder() / "Copias");
        std::optional<testsupport::HeldDailyCheck> hold;
        if (m.held) {
            hold.emplace(*m.held);
        }
        DailyCheck::Outcome outcome;
        {
            DailyCheck check(database, 30, kMorning,
                             [&](const DailyCheck::Outcome& o) { outcome = o; });
            if (hold) {
                ASSERT_TRUE(hold->WaitUntilReached());
            } else {
                check.Wait();
            }
        }  // stopped and waited for
        EXPECT_EQ(outcome.stopped, m.held.has_value());
        const auto names = Copias();
        if (outcome.stopped) {
            EXPECT_TRUE(names.empty()) << names.front();
        } else {
            ASSERT_EQ(names, std::vector<std::string>{"dalvek-2026-12-22_08-30-00.db"});
            EXPECT_EQ(data::quickCheck(outcome.backup->path), std::nullopt);
        }
    }
}

}  // namespace
