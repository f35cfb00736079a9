#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "data/Alias.h"

namespace data {

class Database;

// A connection of the engine to its databases: it resolves an alias through an alias
// configuration to a data folder, and the data folder to its database file, which holds both
// tables. The queries are given the session they run in; the program's own is Default().
class Session {
  public:
    // The file name of the database inside a data folder.
    static constexpr const char* kDatabaseFileName = "dalvek.db";

    // The program's session: its alias configuration is AliasConfig::DefaultFile(), looked up
    // anew whenever it connects, so it follows the environment.
    static Session& Default();

    // A session of the program's alias configuration, as Default().
    Session();
    // A session of the given alias configuration file.
    explicit Session(std::filesystem::path aliasFile);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The alias configuration file the session reads when it connects. Never throws.
    std::filesystem::path AliasFile() const;

    // Disconnects: every database is let go. Queries should be closed before; one left open
    // keeps reading through its own database until it is closed.
    void Close();
    // Connects again: the alias configuration is read anew. Throws EngineError when the
    // configuration file is damaged. A closed session connects by itself when it is first used.
    void Open();
    bool IsOpen() const;

    // The database file that an alias stands for. Throws EngineError for an unknown alias.
    std::filesystem::path DatabaseFile(const std::string& alias) const;

    // The database an alias stands for, shared by every query of the session that reaches the
    // same file or server: the server that the data folder's servidor.conf names, when it has
    // one, else the folder's SQLite file. Its file is opened (the server connected) when first
    // read or written, never created. Throws EngineError for an unknown alias, a damaged
    // configuration or a settings file that cannot be read or is not valid.
    std::shared_ptr<Database> Connect(const std::string& alias);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace data
