/*
 * Replaces small files whole and deals with the temporary files this leaves behind. A writer makes
 * a temporary file beside its target, holds a flock on it while filling it, then renames it into
 * place. That lock is the only sign between processes that a temporary file is in use: the cleanup
 * deletes just those it can lock at once. Both sides also compare device and inode, since a name
 * can come to mean another file between two calls.
 */
#include "data/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/SystemError.h"
#include "data/EngineError.h"

namespace data {

namespace {

// Writer and cleanup both build names from this mark, so a change here makes leftovers with the
// old mark invisible to the cleanup.
constexpr std::string_view kTemporaryMark = ".tmp-";
// Must equal the number of X characters createLockedTemporary appends.
constexpr std::size_t kRandomPart = 6;  // the XXXXXX of mkostemp

// Owns one descriptor; closing it also drops its flock. A negative value is allowed, so a failed
// open can be wrapped first and tested afterwards. Not copyable, as two owners would close the
// same number twice.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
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
        // A write may take only part of the data: if 4 of 10 bytes go out, the next round offers
        // the remaining 6.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A bare name such as "aliases.conf" has an empty parent path, which cannot be opened, so "."
// stands in.
std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

}  // namespace

// A cleaner in another process may take a new file for stale in the moment between its making
// and its locking; it is then made again.
int createLockedTemporary(const std::filesystem::path& file, std::string& name) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Rebuilt on each attempt, because mkostemp overwrites the X characters in place and needs
        // them there again.
        name = file.string() + std::string(kTemporaryMark) + "XXXXXX";
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            return -1;
        }
        struct stat mine {};
        struct stat named {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &mine) == 0 &&
            ::lstat(name.c_str(), &named) == 0 && sameFile(mine, named)) {
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::size_t maxSize,
                                         const std::string& failure, EngineError::Cause cause) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw EngineError(base::systemError(failure, file, errno), 0, cause);
    }
    std::string text;
    char buffer[8192];
    // With <=, a file of exactly maxSize bytes gets one more read, which tells its end from
    // further content.
    while (text.size() <= maxSize) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw EngineError(base::systemError(failure, file, errno), 0, cause);
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

void replaceFileDurably(const std::filesystem::path& file, std::string_view content, mode_t mode,
                        const std::string& failure, EngineError::Cause cause) {
    std::string temp;
    FileDescriptor fd(createLockedTemporary(file, temp));
    if (fd.Get() < 0) {
        throw EngineError(base::systemError(failure, file, errno), 0, cause);
    }
    // The error number is passed by value, so unlink cannot overwrite the one reported.
    const auto fail = [&](int err) {
        ::unlink(temp.c_str());
        return EngineError(base::systemError(failure, file, err), 0, cause);
    };
    // The content is synced before the rename; otherwise a power loss could leave the final name
    // on a file whose data never reached the disk.
    if (::fchmod(fd.Get(), mode) != 0 || !writeAll(fd.Get(), content) || ::fsync(fd.Get()) != 0) {
        throw fail(errno);
    }
    // Renamed while still locked, so that no cleaner takes it for a leftover meanwhile.
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        throw fail(errno);
    }
    if (!syncFolder(folderOf(file))) {
        throw EngineError(base::systemError(failure, file, errno), 0, cause);
    }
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
        // For "aliases.conf" the prefix has 17 characters, so only names of 23 match; longer ones,
        // such as a journal's, are passed over.
        if (!name.starts_with(prefix) || name.size() != prefix.size() + kRandomPart) {
            continue;
        }
        const std::filesystem::path path = folder / std::string(name);
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO of that name from
        // stalling the open.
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
        // A relative target counts from the link's own folder: /a/x pointing to ../b/y gives
        // /a/../b/y.
        path = target.is_absolute() ? target : folderOf(path) / target;
    }
    return file;
}

bool syncFolder(const std::filesystem::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.Get() >= 0 && ::fsync(fd.Get()) == 0;
}

}  // namespace data
