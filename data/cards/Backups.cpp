#include "data/cards/Backups.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "base/AtomicFile.h"
#include "data/sqlite/CompanionFiles.h"
#include "data/sqlite/Connection.h"
#include "data/EngineError.h"
#include "data/sqlite/Integrity.h"
#include "data/sqlite/Statement.h"
#include "data/TableShape.h"

namespace data {

namespace fs = std::filesystem;
using namespace std::chrono;
using base::createLockedTemporary;
using base::removeStaleTemporaries;
using base::syncFolder;

namespace {

constexpr std::string_view kPrefix = "dalvek-";
constexpr std::string_view kSuffix = ".db";
constexpr std::string_view kDamaged = "-danificado";
constexpr int kMaxSequence = 999;

// A temporary file of ours: locked while it is written, removed with the object.
class Temporary {
  public:
    explicit Temporary(const fs::path& base) { fd_ = createLockedTemporary(base, path_); }
    ~Temporary() {
        if (fd_ >= 0) {
            ::unlink(path_.c_str());
            ::close(fd_);
        }
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    bool Made() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    int fd_ = -1;
};

int digits(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return text.empty() ? -1 : value;
}

// The name of the `sequence`-th backup taken at `taken`, with `mark` before its suffix.
fs::path numberedName(const fs::path& folder, local_seconds taken, std::string_view mark,
                      int sequence) {
    std::string name = backupFileName(taken, sequence);
    name.insert(name.size() - kSuffix.size(), mark);
    return folder / name;
}

// `name` under the first free sequence number in `folder`: the file is linked there, never
// replacing one. Returns the path and sets `sequence`; nothing, with errno set, on failure.
std::optional<fs::path> linkUnderFreeName(const std::string& from, const fs::path& folder,
                                          local_seconds taken, std::string_view mark,
                                          int& sequence) {
    for (sequence = 1; sequence <= kMaxSequence; ++sequence) {
        const fs::path to = numberedName(folder, taken, mark, sequence);
        if (::link(from.c_str(), to.c_str()) == 0) {
            return to;
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    errno = EEXIST;
    return std::nullopt;
}

// Streams the bytes of `from` into `to`. Throws base::FileError.
void copyBytes(const fs::path& from, base::AtomicFile& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        throw base::FileError("cannot read", from, errno);
    }
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw base::FileError("cannot read", from, errno);
        }
        // The last, of no bytes, also makes the copy of an empty file.
        to.Write(std::string_view(buffer, static_cast<std::size_t>(n)));
        if (n == 0) {
            return;
        }
    }
}

// The folder, made when missing with the mode of `like` (its permission bits and setgid), and
// its group when `like` is group-writable, so that whoever may write in the data folder may
// also write in it, whatever their umask.
bool makeFolderLike(const fs::path& folder, const fs::path& like) {
    struct stat model {};
    if (::stat(like.c_str(), &model) != 0) {
        return false;
    }
    if (::mkdir(folder.c_str(), 0700) != 0) {
        return errno == EEXIST;
    }
    struct stat made {};
    if ((model.st_mode & S_IWGRP) != 0 && ::stat(folder.c_str(), &made) == 0 &&
        made.st_gid != model.st_gid &&
        ::chown(folder.c_str(), static_cast<uid_t>(-1), model.st_gid) != 0) {
        // Not a member of the data folder's group: the folder keeps this user's group.
    }
    return ::chmod(folder.c_str(), model.st_mode & 07777) == 0;
}

// Gives a file made for the data folder `dataFolder` the permission bits `mode`. In a folder
// that a group shares (group-writable, as the package makes it) the file is also the group's,
// to read and write, with the folder's group, whatever the umask of whoever made it: the other
// members must be able to open it. Returns false, with errno set, when the mode cannot be set.
bool shareLikeTheFolder(int fd, const fs::path& dataFolder, mode_t mode) {
    struct stat folder {};
    if (::stat(dataFolder.c_str(), &folder) == 0 && (folder.st_mode & S_IWGRP) != 0) {
        struct stat file {};
        if (::fstat(fd, &file) == 0 && file.st_gid != folder.st_gid &&
            ::fchown(fd, static_cast<uid_t>(-1), folder.st_gid) != 0) {
            // Not a member of the folder's group: the file keeps this user's group.
        }
        mode |= S_IRGRP | S_IWGRP;
    }
    return ::fchmod(fd, mode) == 0;
}

// The mode and the group a new file of the data folder's takes: in a folder the group may
// write, the folder's group and the group's read and write; else `mode` alone.
struct Sharing {
    mode_t mode;
    std::optional<gid_t> group;
};
Sharing sharingOfTheFolder(const fs::path& dataFolder, mode_t mode) {
    struct stat folder {};
    if (::stat(dataFolder.c_str(), &folder) == 0 && (folder.st_mode & S_IWGRP) != 0) {
        return {static_cast<mode_t>(mode | S_IRGRP | S_IWGRP), folder.st_gid};
    }
    return {mode, std::nullopt};
}

// Pages copied per step of the backup: large, as nothing else waits for this connection, and
// few enough that a request to stop is seen within a few milliseconds.
constexpr int kPagesPerStep = 4096;
constexpr const char* kSmallCache = "PRAGMA cache_size = -2048";  // KiB

// Copies every page of `source` into the empty database file `into`, all of them from one
// read of the source. Throws EngineError.
void copyPages(Connection& source, const std::string& into, const TakeControl& control) {
    const auto stopped = [&] { return control.stop != nullptr && control.stop->load(); };
    const auto target = Connection::Open(into);
    // A file that only becomes a backup once it is whole needs no journal of its own. Every
    // page passes once, so small page caches: a large one only copies them once more.
    target->Exec("PRAGMA journal_mode = OFF");
    target->Exec("PRAGMA synchronous = OFF");
    target->Exec(kSmallCache);
    source.Exec(kSmallCache);
    // The read is held from here to the last page, so no write of another program in between
    // makes the copy start over, or mixes two states of the database.
    source.Exec("BEGIN");
    struct EndRead {
        Connection& c;
        ~EndRead() { sqlite3_exec(c.Handle(), "ROLLBACK", nullptr, nullptr, nullptr); }
    } endRead{source};
    Statement(source, "SELECT count(*) FROM sqlite_schema").Step();
    if (control.snapshotTaken) {
        control.snapshotTaken();
    }
    sqlite3_backup* copy = sqlite3_backup_init(target->Handle(), "main", source.Handle(), "main");
    if (copy == nullptr) {
        target->Fail(sqlite3_extended_errcode(target->Handle()));
    }
    int rc = SQLITE_OK;
    while (rc == SQLITE_OK && !stopped()) {
        rc = sqlite3_backup_step(copy, kPagesPerStep);
    }
    sqlite3_backup_finish(copy);
    if (stopped()) {
        throw EngineError("a cópia foi interrompida");
    }
    if (rc != SQLITE_DONE) {
        throw EngineError(sqlite3_errstr(rc), rc);
    }
}

// The copy of a database kept in write-ahead-log mode says so in its header; a backup is a
// file of its own, read with no log beside it, so its header says rollback journal.
bool markRollbackJournal(int fd) {
    unsigned char versions[2] = {0, 0};
    if (::pread(fd, versions, 2, 18) != 2) {
        return false;
    }
    if (versions[0] == 1 && versions[1] == 1) {
        return true;
    }
    const unsigned char rollback[2] = {1, 1};
    return ::pwrite(fd, rollback, 2, 18) == 2;
}

// Whether a result of SQLite says the database file is damaged, as isDamage does of a failure.
bool isDamageCode(int rc) {
    return (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += (text.empty() ? "" : "; ") + line;
    }
    return text;
}

}  // namespace

local_seconds localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    const year_month_day day{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                             std::chrono::day{static_cast<unsigned>(tm.tm_mday)}};
    // A leap second reads as the second before it.
    return local_days{day} + hours{tm.tm_hour} + minutes{tm.tm_min} +
           seconds{std::min(tm.tm_sec, 59)};
}

std::string formatLocalTime(local_seconds time, const char* format) {
    const local_days day = floor<days>(time);
    const year_month_day ymd{day};
    const hh_mm_ss clock{time - day};
    std::tm tm{};
    tm.tm_year = static_cast<int>(ymd.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
    tm.tm_hour = static_cast<int>(clock.hours().count());
    tm.tm_min = static_cast<int>(clock.minutes().count());
    tm.tm_sec = static_cast<int>(clock.seconds().count());
    char text[128];
    const std::size_t size = std::strftime(text, sizeof text, format, &tm);
    return std::string(text, size);
}

std::string backupFileName(local_seconds taken, int sequence) {
    std::string name = formatLocalTime(taken, "dalvek-%Y-%m-%d_%H-%M-%S");
    if (sequence > 1) {
        name += "_" + std::to_string(sequence);
    }
    return name + std::string(kSuffix);
}

std::optional<BackupFile> parseBackupFileName(const fs::path& file) {
    const std::string name = file.filename().string();
    // dalvek-YYYY-MM-DD_HH-MM-SS[_N].db
    constexpr std::size_t kStamp = 19;
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix) ||
        name.size() < kPrefix.size() + kStamp + kSuffix.size()) {
        return std::nullopt;
    }
    const std::string_view stamp = std::string_view(name).substr(kPrefix.size(), kStamp);
    const std::string_view rest = std::string_view(name).substr(
        kPrefix.size() + kStamp, name.size() - kPrefix.size() - kStamp - kSuffix.size());
    constexpr const char* kShape = "####-##-##_##-##-##";
    for (std::size_t i = 0; i < kStamp; ++i) {
        if (kShape[i] == '#' ? (stamp[i] < '0' || stamp[i] > '9') : stamp[i] != kShape[i]) {
            return std::nullopt;
        }
    }
    int sequence = 1;
    if (!rest.empty()) {
        sequence = rest.size() >= 2 && rest.size() <= 4 && rest[0] == '_' && rest[1] != '0'
                       ? digits(rest.substr(1))
                       : -1;
        if (sequence < 2) {
            return std::nullopt;
        }
    }
    const year_month_day ymd{year{digits(stamp.substr(0, 4))},
                             month{static_cast<unsigned>(digits(stamp.substr(5, 2)))},
                             day{static_cast<unsigned>(digits(stamp.substr(8, 2)))}};
    const int h = digits(stamp.substr(11, 2));
    const int m = digits(stamp.substr(14, 2));
    const int s = digits(stamp.substr(17, 2));
    if (!ymd.ok() || h > 23 || m > 59 || s > 59) {
        return std::nullopt;
    }
    return BackupFile{file, local_days{ymd} + hours{h} + minutes{m} + seconds{s}, sequence};
}

std::vector<BackupFile> listBackups(const fs::path& folder, local_seconds now) {
    std::vector<BackupFile> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) {
            continue;
        }
        if (auto backup = parseBackupFileName(it->path())) {
            found.push_back(std::move(*backup));
        }
    }
    std::sort(found.begin(), found.end(), [now](const BackupFile& a, const BackupFile& b) {
        const bool aheadA = a.taken > now;
        const bool aheadB = b.taken > now;
        return std::tie(aheadB, a.taken, a.sequence) > std::tie(aheadA, b.taken, b.sequence);
    });
    return found;
}

bool dailyBackupDue(const fs::path& folder, year_month_day today) {
    const auto backups = listBackups(folder);
    return std::none_of(backups.begin(), backups.end(), [&](const BackupFile& b) {
        return year_month_day{floor<days>(b.taken)} == today;
    });
}

Backups::Backups(fs::path database, int keep)
    : database_(std::move(database)), keep_(std::max(keep, 1)) {}

fs::path Backups::Folder() const {
    return database_.parent_path() / kFolderName;
}

BackupFile Backups::Take(local_seconds now, const TakeControl& control) {
    return TakeKeeping(now, {}, control);
}

BackupFile Backups::TakeKeeping(local_seconds now, const fs::path& spare,
                                const TakeControl& control) {
    const fs::path folder = Folder();
    const auto fail = [&](const std::string& why) {
        return EngineError("Não foi possível fazer a cópia de segurança do banco de dados " +
                               database_.string() + " em " + folder.string() + ": " + why,
                           0, EngineError::Cause::Worded);
    };
    struct stat db {};
    if (::stat(database_.c_str(), &db) != 0) {
        throw fail(std::strerror(errno));
    }
    if (!makeFolderLike(folder, database_.parent_path())) {
        throw fail(std::strerror(errno));
    }
    const fs::path base = folder / "dalvek-copia";
    removeStaleTemporaries(base);
    Temporary temp(base);
    if (!temp.Made()) {
        throw fail(std::strerror(errno));
    }
    try {
        // Opened as for writing, though it only reads: the last connection to close folds
        // the write-ahead log into the database and removes it, which a reading one cannot.
        const auto source = Connection::Open(database_);
        copyPages(*source, temp.Path(), control);
    } catch (const EngineError& e) {
        throw fail(e.what());
    }
    // The database's permissions only once the copy is written: those of a read-only database
    // would have kept it from being written at all.
    if (!markRollbackJournal(temp.Fd()) ||
        !shareLikeTheFolder(temp.Fd(), database_.parent_path(), db.st_mode & 0666) ||
        ::fsync(temp.Fd()) != 0) {
        throw fail(std::strerror(errno));
    }
    int sequence = 1;
    const std::optional<fs::path> name = linkUnderFreeName(temp.Path(), folder, now, "", sequence);
    if (!name || !syncFolder(folder)) {
        throw fail(std::strerror(errno));
    }
    Rotate(now, *name, spare);
    return BackupFile{*name, now, sequence};
}

void Backups::Rotate(local_seconds now, const fs::path& taken, const fs::path& spare) const {
    // Those named after `now`, taken while the clock was ahead, come last, as the oldest: as the
    // newest they would push out every backup taken since, this one first.
    const std::vector<BackupFile> backups = List(now);
    std::error_code ec;
    int kept = 1;  // the one just taken, never removed
    bool removed = false;
    for (const BackupFile& b : backups) {
        if (b.path == taken || (!spare.empty() && fs::equivalent(b.path, spare, ec))) {
            continue;
        }
        if (++kept > keep_) {
            removed = ::unlink(b.path.c_str()) == 0 || removed;
        }
    }
    if (removed) {
        syncFolder(Folder());
    }
}

fs::path Backups::CopyDamaged(local_seconds now) const {
    const fs::path folder = Folder();
    const fs::path wal = database_.string() + "-wal";
    const bool withWal = fs::exists(fs::symlink_status(wal));
    const auto fail = [&](int error) {
        return EngineError("Não foi possível copiar o banco de dados " + database_.string() +
                               " para " + folder.string() + ": " + std::strerror(error),
                           0, EngineError::Cause::Worded);
    };
    // The copies get the database's permission bits, as a backup does, and the group's in a
    // folder the group shares.
    struct stat db {};
    if (::stat(database_.c_str(), &db) != 0 || !makeFolderLike(folder, database_.parent_path())) {
        throw fail(errno);
    }
    const Sharing sharing = sharingOfTheFolder(database_.parent_path(), db.st_mode & 0666);
    base::AtomicFile main(folder / "dalvek-copia", sharing.mode, sharing.group);
    base::AtomicFile log(folder / "dalvek-copia", sharing.mode, sharing.group);
    try {
        copyBytes(database_, main);
        if (withWal) {
            copyBytes(wal, log);
        }
        for (int sequence = 1; sequence <= kMaxSequence; ++sequence) {
            const fs::path name = numberedName(folder, now, kDamaged, sequence);
            if (!main.CommitAsNew(name)) {
                continue;
            }
            // Beside it under the name SQLite looks for, so the copy opens as the file was.
            if (withWal && !log.CommitAsNew(name.string() + "-wal")) {
                throw fail(EEXIST);
            }
            return name;
        }
    } catch (const base::FileError& e) {
        throw fail(e.Error());
    }
    throw fail(EEXIST);
}

void Backups::CreateFrom(Connection& source, bool replacing) const {
    const auto fail = [&](const std::string& why) {
        return EngineError("Não foi possível criar o banco de dados " + database_.string() +
                               " a partir da cópia: " + why +
                               (replacing ? "." : ". Nada foi alterado."),
                           0, EngineError::Cause::Worded);
    };
    // A journal without its database is left for a person to look at.
    for (const char* suffix : {"-wal", "-journal"}) {
        if (!replacing && fs::exists(fs::symlink_status(database_.string() + suffix))) {
            throw fail("há um arquivo " + database_.filename().string() + suffix +
                       " sem o banco de dados");
        }
    }
    Temporary temp(database_);
    // The mode a newly created file would have (and the group's, in a folder a group shares).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (!temp.Made() || !shareLikeTheFolder(temp.Fd(), database_.parent_path(), 0666 & ~mask)) {
        throw fail(std::strerror(errno));
    }
    try {
        Statement vacuum(source, "VACUUM INTO ?1");
        vacuum.Bind(1, temp.Path());
        vacuum.Step();
        // The program's database keeps a write-ahead log, as one made at installation does.
        Connection::Open(temp.Path())->Exec("PRAGMA journal_mode = WAL");
    } catch (const EngineError& e) {
        throw fail(e.what());
    }
    if (::fsync(temp.Fd()) != 0) {
        throw fail(std::strerror(errno));
    }
    if (replacing) {
        // What SQLite kept beside the unreadable file belongs to it, and was copied with it;
        // left there, it would be laid over the new database.
        for (const fs::path& companion : companionFiles(database_)) {
            ::unlink(companion.c_str());
        }
        if (::rename(temp.Path().c_str(), database_.c_str()) != 0) {
            throw fail(std::strerror(errno));
        }
    } else if (::link(temp.Path().c_str(), database_.c_str()) != 0) {
        // link() never replaces: a database that appeared meanwhile stays as it is.
        throw fail(errno == EEXIST ? "outro banco de dados apareceu nesse meio-tempo"
                                   : std::strerror(errno));
    }
    if (!syncFolder(database_.parent_path())) {
        throw fail(std::strerror(errno));
    }
}

fs::path Backups::Restore(const fs::path& backup, local_seconds now) {
    const fs::path chosen = fs::absolute(backup);
    const auto refuse = [&](const std::string& why) {
        return EngineError("A cópia " + chosen.string() + " não pode ser restaurada: " + why +
                               ". Nada foi alterado.",
                           0, EngineError::Cause::Worded);
    };
    struct stat chosenFile {};
    struct stat databaseFile {};
    if (::stat(chosen.c_str(), &chosenFile) != 0) {
        throw refuse(std::strerror(errno));
    }
    const bool databaseExists = ::stat(database_.c_str(), &databaseFile) == 0;
    if (databaseExists && chosenFile.st_dev == databaseFile.st_dev &&
        chosenFile.st_ino == databaseFile.st_ino) {
        throw refuse("ela é o próprio banco de dados");
    }
    std::shared_ptr<Connection> source;
    std::string damage;
    std::vector<ShapeProblem> problems;
    try {
        source = Connection::OpenReadOnly(chosen);
        damage = integrityCheck(*source).value_or("");
        problems = damage.empty() ? checkTableShape(*source) : problems;
        // A copy of an older version lacks only the tables added since: the restore tool adds
        // them once it is back.
        if (onlyAddedTablesMissing(problems)) {
            problems.clear();
        }
    } catch (const EngineError& e) {
        throw refuse(std::string("ela não é um banco de dados legível (") + e.what() + ")");
    }
    if (!damage.empty()) {
        throw refuse("ela está danificada (" + damage + ")");
    }
    if (!problems.empty()) {
        throw refuse("ela não tem as tabelas do programa (" +
                     joined(describeShapeProblems(problems)) + ")");
    }

    if (!databaseExists) {
        CreateFrom(*source, false);
        return {};
    }
    // The tables as they are go to a backup of their own first. Damaged ones are kept byte for
    // byte under a damaged copy's name instead: the backup API would copy their pages as they
    // are, and an ordinary name would make them the newest backup, offered first and kept in
    // the place of a sound one.
    fs::path previous;
    if (foundDamaged(database_)) {
        try {
            previous = CopyDamaged(now);
        } catch (const EngineError& e) {
            throw refuse(std::string("o banco de dados atual, danificado, não pôde ser guardado "
                                     "antes (") +
                         e.what() + ")");
        }
    } else {
        try {
            previous = TakeKeeping(now, chosen, {}).path;
        } catch (const EngineError& unreadable) {
            try {
                previous = CopyDamaged(now);
            } catch (const EngineError& e) {
                throw refuse(std::string("as tabelas atuais não puderam ser guardadas antes (") +
                             unreadable.what() + "; " + e.what() + ")");
            }
        }
    }
    const auto failed = [&](const std::string& why) {
        return EngineError("Não foi possível restaurar a cópia " + chosen.string() +
                               " no banco de dados " + database_.string() + ": " + why +
                               ". O banco de dados ficou como estava; as tabelas de antes estão "
                               "guardadas em " +
                               previous.string() + ".",
                           0, EngineError::Cause::Worded);
    };
    // One write transaction of the database: a failure, a kill or a power loss in the middle
    // leaves it as it was. A program still open on it sees the restored tables at its next read.
    int rc = SQLITE_OK;
    try {
        const auto target = Connection::Open(database_);
        sqlite3_backup* copy =
            sqlite3_backup_init(target->Handle(), "main", source->Handle(), "main");
        if (copy == nullptr) {
            target->Fail(sqlite3_extended_errcode(target->Handle()));
        }
        rc = sqlite3_backup_step(copy, -1);
        sqlite3_backup_finish(copy);
    } catch (const EngineError& e) {
        if (!isDamage(e)) {
            throw failed(e.what());
        }
        rc = e.Code();
    }
    if (rc == SQLITE_DONE) {
        return previous;
    }
    if (!isDamageCode(rc)) {
        throw failed(sqlite3_errstr(rc));
    }
    // Too damaged to be written in place (its first page is no database's, or tells of pages
    // the file does not have): its bytes are kept in the backup folder, and it is replaced
    // whole.
    CreateFrom(*source, true);
    return previous;
}

}  // namespace data
