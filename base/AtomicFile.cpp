#include "base/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

#include "base/SystemError.h"

namespace base {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kRandomPart = 6;
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kAttempts = 100;

// Closes the descriptor at the end of its scope, leaving errno as it was.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            const int error = errno;
            ::close(fd_);
            errno = error;
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

  private:
    int fd_;
};

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// The six characters of a temporary file's name, as mkstemp's: letters and digits.
std::string randomPart() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::string part(kRandomPart, 'x');
    for (char& c : part) {
        c = kLetters[random() % (sizeof kLetters - 1)];
    }
    return part;
}

}  // namespace

FileError::FileError(const std::string& what, std::filesystem::path path, int error)
    : std::runtime_error(systemError(what, path, error)), path_(std::move(path)), error_(error) {}

// A cleaner in another process may take a new file for stale in the moment between its making
// and its locking; it is then made again under another name.
int createLockedTemporary(const std::filesystem::path& file, std::string& name, mode_t mode) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        name = file.string() + std::string(kTemporaryMark) + randomPart();
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return -1;
        }
        int locked = -1;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        const int lockError = errno;
        struct stat mine {};
        struct stat named {};
        const bool ours =
            ::fstat(fd, &mine) == 0 && ::lstat(name.c_str(), &named) == 0 && sameFile(mine, named);
        if (locked == 0 && ours) {
            return fd;
        }
        if (ours) {  // a file that cannot be locked here
            ::unlink(name.c_str());
            ::close(fd);
            errno = lockError;
            return -1;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

AtomicFile::AtomicFile(std::filesystem::path target, std::optional<mode_t> mode,
                       std::optional<gid_t> group)
    : target_(std::move(target)), mode_(mode), group_(group) {}

AtomicFile::~AtomicFile() {
    Discard();
}

void AtomicFile::Discard() {
    if (fd_ >= 0) {
        ::unlink(temporary_.c_str());
        ::close(fd_);
        fd_ = -1;
    }
    buffer_.clear();
    synced_ = false;
}

void AtomicFile::Fail(const char* what, int error) {
    Discard();
    throw FileError(what, target_, error);
}

void AtomicFile::Open() {
    removeStaleTemporaries(target_);
    // Without a mode of its own, the kernel gives it the user's usual one through the umask.
    fd_ = createLockedTemporary(target_, temporary_, mode_ ? 0600 : 0666);
    if (fd_ < 0) {
        Fail("cannot create a temporary file for", errno);
    }
    // Not a member of the group: the file keeps this user's group, as any file of theirs.
    if (group_ && ::fchown(fd_, static_cast<uid_t>(-1), *group_) != 0 && errno != EPERM) {
        Fail("cannot set the group of", errno);
    }
    // After the group, which may clear the setgid bits a mode would not have.
    if (mode_ && ::fchmod(fd_, *mode_) != 0) {
        Fail("cannot set the mode of", errno);
    }
}

void AtomicFile::Write(std::string_view bytes) {
    if (committed_) {
        throw std::logic_error("AtomicFile::Write after the file was put in place");
    }
    if (fd_ < 0) {
        Open();
    }
    synced_ = false;
    if (buffer_.empty() && bytes.size() >= kBufferSize) {
        if (!writeAll(fd_, bytes)) {
            Fail("cannot write", errno);
        }
        return;
    }
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) {
        Flush();
    }
}

void AtomicFile::Flush() {
    if (!writeAll(fd_, buffer_)) {
        Fail("cannot write", errno);
    }
    buffer_.clear();
}

void AtomicFile::SyncContent() {
    if (synced_) {
        return;
    }
    Flush();
    if (::fsync(fd_) != 0) {
        Fail("cannot write", errno);
    }
    synced_ = true;
}

void AtomicFile::Commit() {
    if (committed_ || fd_ < 0) {
        return;
    }
    SyncContent();
    // Renamed while still locked, so that no cleaner takes it for a leftover meanwhile.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        Fail("cannot write", errno);
    }
    committed_ = true;
    // The bytes were checked by fsync: closing tells nothing more of them.
    ::close(fd_);
    fd_ = -1;
    if (!syncFolder(folderOf(target_))) {
        throw FileError("cannot write", target_, errno);
    }
}

bool AtomicFile::CommitAsNew(const std::filesystem::path& name) {
    if (committed_ || fd_ < 0) {
        throw std::logic_error("AtomicFile::CommitAsNew without a file to put in place");
    }
    SyncContent();
    // link() never replaces a file; linked while still locked, as Commit renames.
    if (::link(temporary_.c_str(), name.c_str()) != 0) {
        if (errno == EEXIST) {
            return false;
        }
        Fail("cannot write", errno);
    }
    committed_ = true;
    ::unlink(temporary_.c_str());
    ::close(fd_);
    fd_ = -1;
    if (!syncFolder(folderOf(name))) {
        throw FileError("cannot write", target_, errno);
    }
    return true;
}

void replaceFile(const std::filesystem::path& file, std::string_view content,
                 std::optional<mode_t> mode) {
    AtomicFile atomic(file, mode);
    atomic.Write(content);
    atomic.Commit();
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::size_t maxSize) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw FileError("cannot read", file, errno);
    }
    std::string text;
    char buffer[8192];
    while (text.size() <= maxSize) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw FileError("cannot read", file, errno);
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

int removeStaleTemporaries(const std::filesystem::path& file) {
    const std::filesystem::path folder = folderOf(file);
    const std::string prefix = file.filename().string() + std::string(kTemporaryMark);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(prefix) || name.size() != prefix.size() + kRandomPart) {
            continue;
        }
        const std::filesystem::path path = folder / std::string(name);
        FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat locked {};
        struct stat named {};
        // Its writer holds the lock until the file is renamed or removed: a lock that can be
        // had belongs to nobody, and the file to a process that is gone.
        if (fd.Get() >= 0 && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstat(fd.Get(), &locked) == 0 && S_ISREG(locked.st_mode) &&
            ::lstat(path.c_str(), &named) == 0 && sameFile(locked, named) &&
            ::unlink(path.c_str()) == 0) {
            ::unlink((path.string() + "-journal").c_str());
            ++removed;
        }
    }
    ::closedir(dir);
    if (removed > 0) {
        syncFolder(folder);
    }
    return removed;
}

std::filesystem::path followSymlinks(const std::filesystem::path& file) {
    std::filesystem::path path = file;
    // As many links as the kernel itself follows before it gives up.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
            return path;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec) {
            return path;
        }
        path = target.is_absolute() ? target : folderOf(path) / target;
    }
    return file;
}

bool syncFolder(const std::filesystem::path& folder) {
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0) {
        return false;
    }
    // ENOTSUP is also EOPNOTSUPP here.
    return ::fsync(fd.Get()) == 0 || errno == EINVAL || errno == ENOTSUP;
}

}  // namespace base
