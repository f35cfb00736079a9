#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace base {

// A system call on a file that failed: the errno value and the file it was for. The text is
// technical (base::systemError); each caller words the operator's message from Error() and
// Path() itself.
class FileError : public std::runtime_error {
  public:
    FileError(const std::string& what, std::filesystem::path path, int error);
    const std::filesystem::path& Path() const { return path_; }
    int Error() const { return error_; }

  private:
    std::filesystem::path path_;
    int error_;
};

// A file that appears under its name only whole: a reader, a kill or a power loss finds the
// old content whole or the new one whole. The bytes go, as they are written, to a temporary
// file beside it (its name followed by ".tmp-" and six characters), locked by this process from
// its making until it is renamed or removed, so that no cleaner takes it for a leftover. Commit
// flushes it to the disk, renames it over the name and makes the folder's entry durable.
//
// The temporary file is made at the first Write (even of no bytes), once the temporaries that
// killed writers of the same file left are removed (removeStaleTemporaries); a file that gets
// no Write is never made. Every failure throws FileError with errno and the file written (the
// target); the temporary file is then already removed and an older file of that name is as it
// was, unless the failure came after the rename (the folder could not be made durable).
class AtomicFile {
  public:
    // `mode`: the permission bits of the new file; without it, those of any new file of the
    // user's (0666 less the umask). `group`: the group the new file is given, when this user may
    // (a member of it); else it keeps the user's. A target without a folder is in the working
    // folder.
    explicit AtomicFile(std::filesystem::path target, std::optional<mode_t> mode = std::nullopt,
                        std::optional<gid_t> group = std::nullopt);
    // Removes the temporary file when the file was not put in place.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Throws FileError when the folder takes no file or the disk refuses the bytes.
    void Write(std::string_view bytes);
    // Puts the file in place under its name, replacing any file of that name. Throws FileError.
    // Nothing happens when nothing was written, or when it was put in place already.
    void Commit();
    // Puts the file in place under `name` instead, a name in the target's folder, only if no
    // file has that name: false, with nothing changed and the file still to be put in place,
    // when one has. Throws FileError (naming the target) as Commit does; logic_error when
    // nothing was written.
    bool CommitAsNew(const std::filesystem::path& name);

    const std::filesystem::path& Target() const { return target_; }

  private:
    void Open();
    void Flush();
    void SyncContent();
    [[noreturn]] void Fail(const char* what, int error);
    void Discard();

    std::filesystem::path target_;
    std::optional<mode_t> mode_;
    std::optional<gid_t> group_;
    std::string temporary_;
    std::string buffer_;
    int fd_ = -1;
    bool synced_ = false;
    bool committed_ = false;
};

// Replaces `file` with `content` through an AtomicFile, also when `content` is empty. Throws
// FileError.
void replaceFile(const std::filesystem::path& file, std::string_view content,
                 std::optional<mode_t> mode = std::nullopt);

// The content of a small file, or nothing when there is no such file. Reads at most
// `maxSize` + 1 bytes, so a longer file comes back longer than `maxSize`. Throws FileError when
// it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::size_t maxSize);

// A new, empty temporary file of `file` (its name followed by ".tmp-" and six characters),
// created with `mode` (less the umask) and locked by this process until the returned
// descriptor is closed; `name` receives its path. Returns -1 with errno set when it cannot be
// made. For a file that something else (SQLite) writes by its name.
int createLockedTemporary(const std::filesystem::path& file, std::string& name, mode_t mode = 0600);

// Removes the temporary files of `file` (see createLockedTemporary) that a killed process left:
// those whose lock no process holds, with a journal SQLite may have left beside one. One being
// written is left alone, and so is every other file of the folder. Returns how many were
// removed; never throws.
int removeStaleTemporaries(const std::filesystem::path& file);

// `file` with the symbolic links of its last component followed to the file they name: the path
// itself when it is no link (or the links go round); a link to a missing file gives that path.
std::filesystem::path followSymlinks(const std::filesystem::path& file);

// Makes the folder's entries (a file made, renamed or removed in it) durable. A folder whose
// file system has no such sync (fsync answers EINVAL or ENOTSUP) counts as done: there is
// nothing more to ask of it. Returns false, with errno set, when it cannot.
bool syncFolder(const std::filesystem::path& folder);

}  // namespace base
