#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "data/cards/Backups.h"

struct sqlite3;

namespace data {

// The look at the database that is taken once a day, off the operator's thread and through
// connections of its own: SQLite's quick check of every page (seconds for a very large file)
// and then, when the database is sound, the day's backup. A damaged database gets no backup,
// so the backups kept are all of sound tables.
class DailyCheck {
  public:
    struct Outcome {
        std::optional<std::string> damage;  // what the check found wrong, in SQLite's words
        std::optional<BackupFile> backup;   // the day's backup, when it was taken
        std::string backupFailure;          // why it could not be taken, when it was not
        bool stopped = false;               // Stop() cut the check or the backup short
    };

    // Two moments of a check, at which a test may stop it: each is called on the check's
    // thread with the flag that Stop() sets, `checking` as the look at the pages begins and
    // `copying` once the backup's read of the database has begun. The program sets none.
    struct Moments {
        std::function<void(const std::atomic<bool>& stop)> checking;
        std::function<void(const std::atomic<bool>& stop)> copying;
    };
    // The moments of every check made from now on, until set again, also of those a test cannot
    // reach (the window's). Never throws but for std::bad_alloc.
    static void SetMoments(Moments moments);

    // Starts the check on a thread of its own, with the backup named after `now` and the
    // newest `keep` backups kept; `done` runs on that thread with the outcome at the end, also
    // when stopped. A database that cannot be opened at all is left alone (nothing found, no
    // backup): whoever reads it next reports why.
    DailyCheck(std::filesystem::path database, int keep, std::chrono::local_seconds now,
               std::function<void(const Outcome&)> done);
    // Stops the check and waits for its thread.
    ~DailyCheck();
    DailyCheck(const DailyCheck&) = delete;
    DailyCheck& operator=(const DailyCheck&) = delete;

    // Asks the check to end as soon as it can: the integrity check is interrupted, and a backup
    // being taken is given up, leaving no file. Never throws.
    void Stop();
    // Waits until the check has ended and its `done` has returned. Never throws.
    void Wait();
    bool Ended() const { return ended_; }

  private:
    void Run();
    Outcome Check();

    std::filesystem::path database_;
    int keep_;
    std::chrono::local_seconds now_;
    std::function<void(const Outcome&)> done_;
    Moments moments_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::mutex running_;         // guards handle_
    sqlite3* handle_ = nullptr;  // the connection being checked, while it is
    std::thread thread_;         // last: it starts once everything above is set
};

}  // namespace data
