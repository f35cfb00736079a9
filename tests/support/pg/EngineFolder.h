#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/TempDataFolder.h"

namespace testsupport {

class PgServer;

// The engine a test runs its queries against.
enum class Engine { Sqlite, Server };

std::ostream& operator<<(std::ostream& out, Engine engine);
// For INSTANTIATE_TEST_SUITE_P: both engines, named "Sqlite" and "Server".
std::string engineName(Engine engine);

// The stored tables seen from outside the engine, on either engine: tests prepare rows and look
// at what the engine stored. The SQL is what both engines read alike. Failures throw
// std::runtime_error.
class StoredTables {
  public:
    virtual ~StoredTables() = default;
    virtual void Exec(const std::string& sql) = 0;
    // The first column of the first row; nothing for null. Throws when there is no row.
    virtual std::optional<std::int64_t> Int(const std::string& sql) = 0;
    virtual std::optional<std::string> Text(const std::string& sql) = 0;
    // The first column of every row, as integers.
    virtual std::vector<std::int64_t> Ints(const std::string& sql) = 0;
    // A card with a number, a name and a month; the other columns null.
    virtual void InsertCard(std::int64_t controle, const std::string& nome,
                            const std::string& mes = "") = 0;
    // Cards numbered 1 to `count`, in one transaction, each with a name of its own.
    virtual void InsertCards(int count) = 0;
};

// The stored tables of a data folder seen from outside the engine: its SQLite file, or the
// server database of `conninfo` when that is not empty.
std::unique_ptr<StoredTables> openStoredTables(const std::filesystem::path& databaseFile,
                                               const std::string& conninfo);

// Makes a new database holding the two empty tables on `server` and writes into `dataFolder` the
// servidor.conf that names it; returns the database's connection string (over the socket).
std::string putTablesOnServer(PgServer& server, const std::filesystem::path& dataFolder);

// The stored tables of a SQLite file, or of the server database a connection string names.
std::unique_ptr<StoredTables> openStoredTables(const std::filesystem::path& file);
std::unique_ptr<StoredTables> openStoredTables(const std::string& conninfo);

// A temporary program folder (TempDataFolder, in either layout) whose data folder holds the
// empty tables of one engine: the SQLite file, or a servidor.conf naming a new database with the
// two tables on a PostgreSQL server of the test's own, started for the folder (or given by the
// test).
class EngineFolder {
  public:
    explicit EngineFolder(Engine engine, PgServer* server = nullptr,
                          TempDataFolder::Layout layout = TempDataFolder::Layout::Plain);
    ~EngineFolder();
    EngineFolder(const EngineFolder&) = delete;
    EngineFolder& operator=(const EngineFolder&) = delete;

    Engine GetEngine() const { return engine_; }
    TempDataFolder& Folder() { return *folder_; }
    data::Session& Session() const { return folder_->Session(); }
    StoredTables& Tables() { return *tables_; }
    // The server of a server folder (nullptr for SQLite) and the connection string the
    // folder's servidor.conf names.
    PgServer* Server() const { return server_; }
    const std::string& Conninfo() const { return conninfo_; }
    // Another StoredTables of the same tables, on a connection of its own.
    std::unique_ptr<StoredTables> OpenTables() const;

  private:
    Engine engine_;
    std::unique_ptr<PgServer> ownServer_;
    PgServer* server_ = nullptr;
    std::unique_ptr<TempDataFolder> folder_;
    std::string conninfo_;
    std::unique_ptr<StoredTables> tables_;
};

}  // namespace testsupport
