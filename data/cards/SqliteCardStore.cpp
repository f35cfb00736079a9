#include "data/cards/SqliteCardStore.h"

#include <sys/stat.h>

#include <optional>
#include <unordered_map>

#include "data/OperatorMessage.h"
#include "data/Query.h"
#include "data/TableShape.h"
#include "data/cards/Backups.h"
#include "data/sqlite/CompanionFiles.h"
#include "data/sqlite/Connection.h"
#include "data/sqlite/Integrity.h"
#include "data/sqlite/SqlText.h"
#include "data/sqlite/SqliteDatabase.h"
#include "data/sqlite/Statement.h"
#include "data/sqlite/Transaction.h"

namespace fs = std::filesystem;

namespace data {

// The database as one connection found it just before a list of cards was read through it:
// whether anything is written to it later, through this connection or any other, can then be
// told without reading the list again.
struct SqliteCardStore::ReadStamp {
    std::weak_ptr<Connection> connection;
    std::int64_t dataVersion = 0;   // changes when another connection commits
    std::int64_t totalChanges = 0;  // the rows this connection itself has changed
};

namespace {

// The current row of a SELECT * FROM FICHA, as a list would have shown it.
ListedCard listedOf(const Statement& row) {
    ListedCard card;
    CardFingerprint fingerprint;
    for (int i = 0; i < row.ColumnCount(); ++i) {
        const std::string name = row.ColumnName(i);
        const Value value = row.ColumnValue(i);
        fingerprint.Add(name, value);
        if (equalsIgnoreCase(name, "CONTROLE") && std::holds_alternative<std::int64_t>(value)) {
            card.controle = std::get<std::int64_t>(value);
        }
    }
    card.fingerprint = fingerprint.Sum();
    return card;
}

// Every card stored in a database (a backup of it), as a list of them all would show it.
std::vector<ListedCard> storedCards(Connection& connection) {
    std::vector<ListedCard> cards;
    Statement all(connection, "SELECT * FROM FICHA ORDER BY CONTROLE");
    while (all.Step()) {
        cards.push_back(listedOf(all));
    }
    return cards;
}

void deleteCard(Statement& del, std::int64_t controle) {
    StatementReset reset(del);
    del.Bind(1, controle);
    del.Step();
}

// Deletes the listed cards still stored as listed, inside a write transaction already begun.
ClearResult clearMatching(Connection& connection, const std::vector<ListedCard>& cards) {
    std::unordered_map<std::int64_t, std::uint64_t> listed;
    for (const ListedCard& c : cards) {
        listed.emplace(c.controle, c.fingerprint);
    }
    std::vector<std::int64_t> matching;
    int stored = 0;
    {
        Statement all(connection, "SELECT * FROM FICHA");
        while (all.Step()) {
            ++stored;
            const ListedCard row = listedOf(all);
            const auto it = listed.find(row.controle);
            if (it != listed.end() && it->second == row.fingerprint) {
                matching.push_back(row.controle);
            }
        }
    }
    Statement del(connection, "DELETE FROM FICHA WHERE CONTROLE = ?1");
    for (const std::int64_t controle : matching) {
        deleteCard(del, controle);
    }
    const int deleted = static_cast<int>(matching.size());
    return {deleted, stored - deleted};
}

// In a data folder that a group shares (group-writable, as the Debian package makes it), the
// files the program creates there must be the group's to write as well. SQLite gives the files
// beside the database the database's mode, but only just after creating them under the
// process's umask: a second user opening the tables in that moment would find them closed to
// the group. So the umask keeps the group's bits open for such a folder.
void shareNewFilesWithTheGroup(const fs::path& database) {
    struct stat folder {};
    if (::stat(database.parent_path().c_str(), &folder) != 0 || (folder.st_mode & S_IWGRP) == 0) {
        return;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask & ~static_cast<mode_t>(S_IRWXG));
}

std::optional<BackupFile> newestBackup(const fs::path& database) {
    const auto backups = Backups(database).List();
    return backups.empty() ? std::nullopt : std::optional(backups.front());
}

}  // namespace

SqliteCardStore::SqliteCardStore(fs::path file, std::shared_ptr<SqliteDatabase> database, int keep)
    : file_(std::move(file)),
      database_(std::move(database)),
      keep_(keep),
      stamp_(std::make_unique<ReadStamp>()) {}

SqliteCardStore::~SqliteCardStore() = default;

// Reading every page is for the daily check, off the window's thread; here only what does not
// grow with the cards.
CardStore::StartCheck SqliteCardStore::CheckAtStart() {
    shareNewFilesWithTheGroup(file_);
    std::error_code ec;
    if (!fs::exists(file_, ec)) {
        return {};
    }
    std::vector<ShapeProblem> problems;
    try {
        // Through the connection the window's queries read with next.
        problems = checkTableShape(*database_->ForReading());
    } catch (const EngineError& e) {
        if (!isDamage(e)) {
            return {};
        }
        return {StartCheck::Outcome::Damaged,
                damagedDatabaseMessage(file_, e.what(), newestBackup(file_))};
    }
    // A month of typing must never go into tables that cannot store it: the start ends here,
    // and the file is left as it is.
    if (!problems.empty()) {
        return {StartCheck::Outcome::Refused,
                tableShapeMessage(file_.string(), file_.parent_path(), problems)};
    }
    // Files of this user's own that a start on a read-only database left read-only are given
    // the database's mode back; what remains is told now, before any work is lost to it.
    mendCompanionModes(file_);
    return {StartCheck::Outcome::Sound, unwritableCompanionFilesMessage(file_)};
}

// Without a stamp every clearing takes the careful way.
void SqliteCardStore::ListAboutToBeRead() noexcept {
    *stamp_ = {};
    try {
        const std::shared_ptr<Connection> connection = database_->ForReading();
        *stamp_ = {connection, connection->DataVersion(), connection->TotalChanges()};
    } catch (const std::exception&) {
        // The list's own opening reports what is wrong.
    }
}

bool SqliteCardStore::UnchangedSinceTheList(Connection& connection) const {
    return stamp_->connection.lock().get() == &connection &&
           connection.TotalChanges() == stamp_->totalChanges &&
           connection.DataVersion() == stamp_->dataVersion;
}

// The backup a deletion takes first. A daily check still running ends first, so the two never
// copy at once.
fs::path SqliteCardStore::KeepFirst(std::chrono::local_seconds now,
                                    const std::function<void()>& snapshotTaken) {
    if (dailyCheck_) {
        dailyCheck_->Wait();
    }
    if (!BackUpFirst) {
        if (snapshotTaken) {
            snapshotTaken();
        }
        return {};
    }
    try {
        return Backups(file_, keep_)
            .Take(now, {nullptr,
                        [&] {
                            if (snapshotTaken) {
                                snapshotTaken();
                            }
                            if (AfterKeepingBegan) {
                                AfterKeepingBegan();
                            }
                        }})
            .path;
    } catch (const std::exception& e) {
        throw NothingKept(operatorMessage(e) + "\rNada foi excluído.");
    }
}

bool SqliteCardStore::DeleteAsListed(const ListedCard& card, std::chrono::local_seconds now) {
    KeepFirst(now, {});
    Connection& connection = *database_->ForWriting();
    // The write lock first: between the comparison and the delete no one else writes.
    Transaction transaction(connection);
    {
        Statement read(connection, "SELECT * FROM FICHA WHERE CONTROLE = ?1");
        read.Bind(1, card.controle);
        if (!read.Step() || listedOf(read) != card) {
            return false;  // rolled back: nothing was written
        }
    }
    Statement del(connection, "DELETE FROM FICHA WHERE CONTROLE = ?1");
    deleteCard(del, card.controle);
    transaction.Commit();
    return true;
}

// While the database is as the list read it, the list is every stored card and the clearing
// needs to read none: one plain DELETE (SQLite's quick way to empty a table). Once it has
// changed, the cards are taken as the list shows them at that moment; a change that comes only
// after the backup has begun to read finds the listed cards, as they were, in the backup.
ClearResult SqliteCardStore::ClearAsListed(
    const std::function<std::vector<ListedCard>()>& listedNow, std::chrono::local_seconds now,
    const std::function<void()>& beforeDeleting) {
    const std::shared_ptr<Connection> writer = database_->ForWriting();
    std::optional<std::vector<ListedCard>> listed;
    bool backupHoldsTheList = false;
    const auto takeListOnceChanged = [&] {
        if (!listed && !UnchangedSinceTheList(*writer)) {
            listed = listedNow();
        }
    };
    takeListOnceChanged();
    const fs::path backup = KeepFirst(now, [&] {
        takeListOnceChanged();
        backupHoldsTheList = !listed;
    });
    if (beforeDeleting) {
        beforeDeleting();
    }
    Transaction transaction(*writer);
    ClearResult result;
    if (UnchangedSinceTheList(*writer)) {
        Statement all(*writer, "DELETE FROM FICHA");
        all.Step();
        result.deleted = writer->Changes();
    } else {
        if (!listed && backupHoldsTheList && !backup.empty()) {
            listed = storedCards(*Connection::OpenReadOnly(backup));
        }
        result = clearMatching(*writer, listed.value_or(std::vector<ListedCard>{}));
    }
    transaction.Commit();
    return result;
}

void SqliteCardStore::StoreFinalized(Query& card) {
    card.Post();
}

std::string SqliteCardStore::UnwritableFilesMessage() noexcept {
    try {
        return unwritableCompanionFilesMessage(file_);
    } catch (const std::exception&) {
        return {};  // no database to name: the write's own message said enough
    }
}

bool SqliteCardStore::StartDailyCheck(std::chrono::local_seconds now,
                                      std::function<void(const DailyCheck::Outcome&)> done) noexcept {
    try {
        const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(now)};
        if (!dailyBackupDue(Backups(file_).Folder(), today)) {
            return false;
        }
        dailyCheck_ = std::make_unique<DailyCheck>(file_, keep_, now, std::move(done));
        return true;
    } catch (const std::exception&) {
        return false;  // the next start looks again
    }
}

void SqliteCardStore::StopDailyCheck() noexcept {
    dailyCheck_.reset();
}

std::string SqliteCardStore::DamagedDatabaseMessage(const std::string& problem) {
    return damagedDatabaseMessage(file_, problem, newestBackup(file_));
}

}  // namespace data
