#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "data/cards/Backups.h"

namespace data {

class Connection;
class EngineError;

// A quick look at the database for damage (PRAGMA quick_check): nothing when it is sound, else
// what is wrong, in SQLite's words (its first few findings, or the failure to read the file at
// all). Never throws.
std::optional<std::string> quickCheck(Connection& connection);
// The same through a connection of its own, so a file that does not even open as a database
// is reported like any other damage.
std::optional<std::string> quickCheck(const std::filesystem::path& database);
// The same with the thorough PRAGMA integrity_check, which also reads every index through.
std::optional<std::string> integrityCheck(Connection& connection);

// Whether a failure of the engine says the database file is damaged (not a database, or
// malformed), rather than locked, missing or not allowed.
bool isDamage(const EngineError& error);

// Whether the database is damaged: the quick check finds anything wrong in it, or it does not
// even read as a database (isDamage). One that is locked, missing or not allowed is not. Never
// throws.
bool foundDamaged(const std::filesystem::path& database);

// The operator's message for a damaged database: the file, what is wrong and the newest backup
// (or that there is none), with the way to bring it back. Lines are separated by '\r'.
std::string damagedDatabaseMessage(const std::filesystem::path& database,
                                   const std::string& problem,
                                   const std::optional<BackupFile>& newest);

}  // namespace data
