#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace data {

class Connection;

// One backup of the database: a file "dalvek-2026-12-22_08-30-15.db" in the backup folder,
// named after the machine's local time when it was taken; a second one in the same second is
// "dalvek-2026-12-22_08-30-15_2.db", and so on.
struct BackupFile {
    std::filesystem::path path;
    std::chrono::local_seconds taken;
    int sequence = 1;
    bool operator==(const BackupFile&) const = default;
};

// The machine's local time now, to the second.
std::chrono::local_seconds localNow();
// A local time written with a strftime format ("%d/%m/%Y às %H:%M:%S").
std::string formatLocalTime(std::chrono::local_seconds time, const char* format);

// The name of a backup taken at `taken`, the `sequence`-th in that second.
std::string backupFileName(std::chrono::local_seconds taken, int sequence = 1);
// The backup a file name stands for; nothing for any other name.
std::optional<BackupFile> parseBackupFileName(const std::filesystem::path& file);

// The backups in `folder`, newest first, but those named after `now` (taken while the clock ran
// ahead, so their names and file times say nothing of when they were taken) after all the
// others, as the oldest; nothing when the folder is missing. Files of other names are not
// backups. Never throws.
std::vector<BackupFile> listBackups(const std::filesystem::path& folder,
                                    std::chrono::local_seconds now = localNow());

// Whether the day's backup is still to be taken: no backup in `folder` was taken on `today`.
// The first start of each day finds none and takes it.
bool dailyBackupDue(const std::filesystem::path& folder, std::chrono::year_month_day today);

// What a caller may ask of a backup being taken.
struct TakeControl {
    // Set, from any thread, to stop the copy: Take then throws, leaving no file behind.
    const std::atomic<bool>* stop = nullptr;
    // Called once the copy's read of the database has begun: every page copied is the database
    // as it stood at that moment, whatever is written meanwhile.
    std::function<void()> snapshotTaken;
};

// The backups of one database, in the folder "Copias" beside it, of which the newest `keep`
// are kept.
class Backups {
  public:
    static constexpr int kKeptByDefault = 30;
    static constexpr const char* kFolderName = "Copias";

    explicit Backups(std::filesystem::path database, int keep = kKeptByDefault);

    const std::filesystem::path& Database() const { return database_; }
    std::filesystem::path Folder() const;
    std::vector<BackupFile> List(std::chrono::local_seconds now = localNow()) const {
        return listBackups(Folder(), now);
    }

    // Takes a consistent copy of the tables (SQLite's backup API, page by page in large steps,
    // all from one read of the database), made whole and durable under a temporary name and
    // then given its own name, with the database's permissions; then removes the oldest backups
    // beyond the newest `keep`, never the one just taken, and counting those named after `now`
    // (taken while the clock was ahead) as the oldest. The folder, when missing, is made with the
    // data folder's mode, so that in a shared data folder every user who may write there may also
    // rotate the backups another one took. In a data folder a group shares (group-writable), every
    // file made here or by Restore is also the group's, to read and write, with the folder's group,
    // whatever the umask of whoever made it. Throws EngineError beginning "Não foi possível fazer a
    // cópia de segurança" when it cannot, or is stopped; no half-written backup is ever left under
    // a backup's name.
    BackupFile Take(std::chrono::local_seconds now = localNow(), const TakeControl& control = {});

    // Brings a backup back into the database. The file is first checked: it must be a sound
    // SQLite database (integrity_check) with the program's tables (checkTableShape), and not the
    // database itself. Then the tables as they are are backed up (Take), unless the database is
    // damaged (foundDamaged) or cannot be backed up: its bytes are then copied, with its
    // write-ahead log, as "dalvek-<time>-danificado.db", a name that is no backup's, so it is
    // never listed or rotated. The backup is then copied in through SQLite's backup API in one
    // write transaction, so the database is never left half-written. A missing database is made
    // from the backup, and one too damaged to be written in place is replaced whole. Returns
    // where the tables as they were went (empty when there was no database). Throws EngineError
    // in Portuguese, with the database unchanged, when the file is refused or the copy fails.
    std::filesystem::path Restore(const std::filesystem::path& backup,
                                  std::chrono::local_seconds now = localNow());

  private:
    BackupFile TakeKeeping(std::chrono::local_seconds now, const std::filesystem::path& spare,
                           const TakeControl& control);
    std::filesystem::path CopyDamaged(std::chrono::local_seconds now) const;
    void Rotate(std::chrono::local_seconds now, const std::filesystem::path& taken,
                const std::filesystem::path& spare) const;
    void CreateFrom(Connection& source, bool replacing) const;

    std::filesystem::path database_;
    int keep_;
};

}  // namespace data
