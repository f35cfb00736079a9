#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace data {

// The files SQLite keeps beside a database while it is in use: the write-ahead log
// ("dalvek.db-wal"), its shared index ("dalvek.db-shm") and the rollback journal
// ("dalvek.db-journal"). SQLite makes them with the database's mode, so a start on a database
// that was read-only leaves them read-only after the database itself is writable again, and
// every write then fails.
std::vector<std::filesystem::path> companionFiles(const std::filesystem::path& database);

// Those of them that exist and that this process may not write now (asked of the kernel with
// its effective user and groups). Never throws.
std::vector<std::filesystem::path> unwritableCompanionFiles(const std::filesystem::path& database);

// Gives the database's permission bits back to the companion files of this process's own user
// that it may not write, when it may write the database itself: the mode they would have been
// made with now. Files of other users are left alone. Never throws.
void mendCompanionModes(const std::filesystem::path& database);

// The operator's message for companion files that cannot be written, naming the database and
// each file; "" when `files` is empty. Lines are separated by '\r', as in the program's boxes.
std::string companionFilesMessage(const std::filesystem::path& database,
                                  const std::vector<std::filesystem::path>& files);

// The operator's message when this process may write the database itself but not some of its
// companion files, so that every write fails: companionFilesMessage of those files; "" when
// they can all be written, or when the database itself cannot (a read-only database or disk is
// another matter). Never throws.
std::string unwritableCompanionFilesMessage(const std::filesystem::path& database);

}  // namespace data
