/*
 * Runs one quick check of a database on a thread that the constructor starts, then a backup when
 * no damage was found and no stop was asked. Run() wraps Check(), turns an exception into a
 * failure text and hands the outcome to done_. Two things are shared with other threads: the flag
 * stop_, looked at between the steps, and handle_, through which Stop() interrupts SQLite while
 * the pages are read.
 */
#include "data/cards/DailyCheck.h"

#include <sqlite3.h>

#include "data/sqlite/Connection.h"
#include "data/EngineError.h"
#include "data/sqlite/Integrity.h"

namespace data {

namespace {

std::mutex momentsSet;

DailyCheck::Moments& setMoments() {
    static DailyCheck::Moments moments;
    return moments;
}

// Copied under the lock, so a check keeps the moments it was made with even when SetMoments runs
// later.
DailyCheck::Moments currentMoments() {
    const std::lock_guard<std::mutex> lock(momentsSet);
    return setMoments();
}

}  // namespace

void DailyCheck::SetMoments(Moments moments) {
    const std::lock_guard<std::mutex> lock(momentsSet);
    setMoments() = std::move(moments);
}

DailyCheck::DailyCheck(std::filesystem::path database, int keep, std::chrono::local_seconds now,
                       std::function<void(const Outcome&)> done)
    : database_(std::move(database)),
      keep_(keep),
      now_(now),
      done_(std::move(done)),
      moments_(currentMoments()),
      thread_([this] { Run(); }) {}

DailyCheck::~DailyCheck() {
    Stop();
    Wait();
}

void DailyCheck::Stop() {
    stop_ = true;
    const std::lock_guard<std::mutex> lock(running_);
    if (handle_ != nullptr) {
        sqlite3_interrupt(handle_);
    }
}

void DailyCheck::Wait() {
    // The check's own thread may get here through done_; a thread cannot join itself, so it
    // returns at once.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

void DailyCheck::Run() {
    Outcome outcome;
    try {
        outcome = Check();
    } catch (const std::exception& e) {
        outcome.backupFailure = e.what();
    }
    if (done_) {
        done_(outcome);
    }
    ended_ = true;
}

DailyCheck::Outcome DailyCheck::Check() {
    Outcome outcome;
    {
        std::shared_ptr<Connection> connection;
        try {
            connection = Connection::Open(database_);
        } catch (const EngineError&) {
            return outcome;
        }
        {
            const std::lock_guard<std::mutex> lock(running_);
            handle_ = connection->Handle();
        }
        if (moments_.checking) {
            moments_.checking(stop_);
        }
        if (!stop_) {
            outcome.damage = quickCheck(*connection);
        }
        // Declared after the connection, this lock is released before the connection closes, so a
        // Stop() that found the handle has finished with it by then.
        const std::lock_guard<std::mutex> lock(running_);
        handle_ = nullptr;
    }
    // An interrupted check finds "interrupted", which is no damage.
    if (stop_) {
        outcome = Outcome{};
        outcome.stopped = true;
        return outcome;
    }
    if (outcome.damage) {
        return outcome;
    }
    try {
        TakeControl control{&stop_, {}};
        if (moments_.copying) {
            control.snapshotTaken = [this] { moments_.copying(stop_); };
        }
        outcome.backup = Backups(database_, keep_).Take(now_, control);
    } catch (const EngineError& e) {
        outcome.stopped = stop_;
        outcome.backupFailure = stop_ ? "" : e.what();
    }
    return outcome;
}

}  // namespace data
