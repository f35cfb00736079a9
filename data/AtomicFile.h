#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/SystemError.h"
#include "data/EngineError.h"

namespace data {

// The content of a small file, or nothing when there is no such file. Reads at most
// `maxSize` + 1 bytes, so a longer file comes back longer than `maxSize`. Throws EngineError
// with base::systemError(failure, file, errno) and `cause` when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::size_t maxSize,
                                         const std::string& failure,
                                         EngineError::Cause cause = EngineError::Cause::Engine);

// Replaces `file` with `content` so that a reader, a kill or a power loss finds the old content
// whole or the new one whole: a temporary file beside it (its name followed by ".tmp-" and six
// characters), locked while it is written, fsync, rename over the file, fsync of the folder.
// The new file gets `mode`. Throws EngineError with base::systemError(failure, file, errno) and
// `cause`; the old file then stays whole and the temporary file is removed.
void replaceFileDurably(const std::filesystem::path& file, std::string_view content, mode_t mode,
                        const std::string& failure,
                        EngineError::Cause cause = EngineError::Cause::Engine);

// A new, empty temporary file of `file` (its name followed by ".tmp-" and six characters),
// created with mode 0600 and locked by this process until the returned descriptor is closed;
// `name` receives its path. Returns -1 with errno set when it cannot be made.
int createLockedTemporary(const std::filesystem::path& file, std::string& name);

// Removes the temporary files of `file` (see createLockedTemporary) that a killed process left:
// those whose lock no process holds, with a journal SQLite may have left beside one. One being
// written by another process is left alone. Returns how many were removed; never throws.
int removeStaleTemporaries(const std::filesystem::path& file);

// `file` with the symbolic links of its last component followed to the file they name: the path
// itself when it is no link (or the links go round); a link to a missing file gives that path.
std::filesystem::path followSymlinks(const std::filesystem::path& file);

// Makes the folder's entries (a file made, renamed or removed in it) durable. Returns false,
// with errno set, when it cannot.
bool syncFolder(const std::filesystem::path& folder);

}  // namespace data
