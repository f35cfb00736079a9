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

    // Disconnects: every connection is closed. Queries must be closed before.
    void Close();
    // Connects again: the alias configuration is read anew. Throws EngineError when the
    // configuration file is damaged.
    void Open();
    bool IsOpen() const;

    // The database file that an alias stands for. Throws EngineError for an unknown alias.
    std::filesystem::path DatabaseFile(const std::string& alias) const;

    // The shared reading connection to an alias's database, opened on first use without ever
    // creating the file. Throws EngineError with SQLite's text when it cannot be opened.
    Connection& ReadConnection(const std::string& alias);

    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace data
