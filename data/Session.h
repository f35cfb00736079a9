#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "data/Alias.h"

namespace data {

class Connection;  // an open SQLite database, private to the engine

// The engine's default connection: it resolves an alias through the alias configuration to a
// data folder, and the data folder to its database file, which holds both tables.
class Session {
public:
    // The file name of the database inside a data folder.
    static constexpr const char* kDatabaseFileName = "dalvek.db";

    static Session& Default();

    // Disconnects: every connection is closed. Queries should be closed before; one left open
    // keeps reading through its own connection until it is closed.
    void Close();
    // Connects again: the alias configuration (AliasConfig::DefaultFile()) is read anew.
    // Throws EngineError when the configuration file is damaged. A closed session connects by
    // itself when it is first used.
    void Open();
    bool IsOpen() const;

    // The database file that an alias stands for. Throws EngineError for an unknown alias.
    std::filesystem::path DatabaseFile(const std::string& alias) const;

    // The shared reading connection to an alias's database, opened on first use without ever
    // creating the file. Throws EngineError with SQLite's text when it cannot be opened.
    Connection& ReadConnection(const std::string& alias);

    // The shared connection to an alias's database, for reading or for writing. One connection
    // serves both, so a query's pages stay cached across the writes of the program. It is
    // opened again when the path no longer names the file it has open, and, for writing, when
    // the file or a companion file may not be written now (read-only, removed), or could not be
    // when it was opened: the write then fails, or succeeds, by what the files allow at this
    // moment. Companion files of this user's own that an earlier start on a read-only database
    // left read-only get the database's mode back first (mendCompanionModes).
    // Throws EngineError with SQLite's text and the path when it cannot be opened.
    std::shared_ptr<Connection> Connect(const std::string& alias, bool forWriting);

    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace data
