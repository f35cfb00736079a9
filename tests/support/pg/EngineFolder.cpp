/*
 * Gives tests one interface to the stored tables on SQLite or PostgreSQL. Two adapters forward
 * each call to a raw connection, and the factories choose between them by argument type or by
 * whether a connection string is empty. The folder class prepares the chosen engine first, then
 * opens an adapter on it; on a server, that means a new database and a settings file naming it. It
 * takes these apart in the opposite order.
 */
#include "tests/support/pg/EngineFolder.h"

#include <atomic>
#include <fstream>
#include <stdexcept>

#include "data/pg/PgConnection.h"
#include "data/pg/ServerSchema.h"
#include "data/pg/ServerSettings.h"
#include "pg/PgServer.h"
#include "pg/RawServer.h"
#include "tests/support/RawDatabase.h"

namespace testsupport {

namespace {

class SqliteTables final : public StoredTables {
  public:
    explicit SqliteTables(const std::filesystem::path& file) : db_(file) {}
    void Exec(const std::string& sql) override { db_.Exec(sql); }
    std::optional<std::int64_t> Int(const std::string& sql) override { return db_.Int(sql); }
    std::optional<std::string> Text(const std::string& sql) override { return db_.Text(sql); }
    std::vector<std::int64_t> Ints(const std::string& sql) override { return db_.Ints(sql); }
    void InsertCard(std::int64_t controle, const std::string& nome,
                    const std::string& mes) override {
        db_.InsertCard(controle, nome, mes);
    }
    void InsertCards(int count) override { db_.InsertCards(count); }

  private:
    RawDatabase db_;
};

// The server's values arrive as text, so the integer methods convert them here.
class ServerTables final : public StoredTables {
  public:
    explicit ServerTables(const std::string& conninfo) : server_(conninfo) {}
    void Exec(const std::string& sql) override { server_.Exec(sql); }
    std::optional<std::int64_t> Int(const std::string& sql) override {
        const auto text = server_.Text(sql);
        // A null stays an empty optional, while text that does not start with a number makes stoll
        // throw.
        return text ? std::optional<std::int64_t>(std::stoll(*text)) : std::nullopt;
    }
    std::optional<std::string> Text(const std::string& sql) override { return server_.Text(sql); }
    std::vector<std::int64_t> Ints(const std::string& sql) override {
        std::vector<std::int64_t> values;
        for (const RawServer::Row& row : server_.Rows(sql)) {
            values.push_back(std::stoll(row.at(0).value()));
        }
        return values;
    }
    void InsertCard(std::int64_t controle, const std::string& nome,
                    const std::string& mes) override {
        // The values travel as parameters apart from the SQL, so a name with an apostrophe needs
        // no escaping.
        server_.Exec("INSERT INTO FICHA (CONTROLE, NOME, MES) VALUES ($1, $2, $3)",
                     {std::to_string(controle), nome, mes});
    }
    void InsertCards(int count) override {
        // One statement inserts all the rows or none. The cast gives the text parameter its
        // integer type. A count of 3 makes names ending in 1, 2 and 3, and a count of 0 inserts
        // nothing.
        server_.Exec(
            "INSERT INTO FICHA (CONTROLE, NOME, MES) SELECT n, 'Funcionário número ' || n, "
            "'Dezembro' FROM generate_series(1, $1::integer) AS n",
            {std::to_string(count)});
    }

  private:
    RawServer server_;
};

}  // namespace

std::string putTablesOnServer(PgServer& server, const std::filesystem::path& dataFolder) {
    // The counter is shared by all calls in the process, giving dalvek1, dalvek2 and so on, so
    // folders sharing one server get separate databases. Being atomic, it also holds across
    // threads.
    static std::atomic<int> made{0};
    const std::string dbname = "dalvek" + std::to_string(++made);
    server.CreateDatabase(dbname);
    const std::string conninfo = server.SocketConninfo(dbname);
    {
        // The block ends this connection as soon as the tables exist, before the settings are
        // written.
        data::pg::PgConnection c(conninfo);
        data::pg::createServerTables(c);
    }
    std::ofstream out(dataFolder / data::pg::kServerSettingsFileName);
    out << "# the test's own server\nhost = " << server.SocketFolder()
        << "\nport = " << server.Port() << "\ndbname = " << dbname
        << "\nuser = " << PgServer::kAdmin << "\n";
    // Flushing here brings out a failed write while it can still be reported. A file that did not
    // open is caught too, because the stream stays in its failed state.
    if (!out.flush()) {
        throw std::runtime_error("could not write the settings file into " + dataFolder.string());
    }
    return conninfo;
}

std::unique_ptr<StoredTables> openStoredTables(const std::filesystem::path& file) {
    return std::make_unique<SqliteTables>(file);
}

// The argument's type decides the engine: a std::string is taken as a connection string, even if
// it holds a file name, so a file must be passed as a path.
std::unique_ptr<StoredTables> openStoredTables(const std::string& conninfo) {
    return std::make_unique<ServerTables>(conninfo);
}

std::string engineName(Engine engine) {
    return engine == Engine::Sqlite ? "Sqlite" : "Server";
}

std::ostream& operator<<(std::ostream& out, Engine engine) {
    return out << engineName(engine);
}

EngineFolder::EngineFolder(Engine engine, PgServer* server, TempDataFolder::Layout layout)
    : engine_(engine) {
    // For SQLite a given server is ignored: server_ stays null and conninfo_ empty, which
    // OpenTables relies on.
    if (engine == Engine::Sqlite) {
        folder_ = std::make_unique<TempDataFolder>(TempDataFolder::Tables::Created, layout);
        tables_ = std::make_unique<SqliteTables>(folder_->DatabaseFile());
        return;
    }
    // ownServer_ is filled only when the test gives no server. server_ points to whichever is used
    // and does not own it.
    if (server == nullptr) {
        ownServer_ = std::make_unique<PgServer>();
        server = ownServer_.get();
    }
    server_ = server;
    // The folder comes before the database because the settings file is written into its data
    // folder.
    folder_ = std::make_unique<TempDataFolder>(TempDataFolder::Tables::None, layout);
    conninfo_ = putTablesOnServer(*server_, folder_->DataFolder());
    tables_ = std::make_unique<ServerTables>(conninfo_);
}

EngineFolder::~EngineFolder() {
    // ownServer_ is destroyed after this body, as a member, so both resets come before its end. A
    // server given by the test is left running, with the database still on it.
    tables_.reset();
    folder_.reset();  // every session lets go of the server before it stops
}

std::unique_ptr<StoredTables> openStoredTables(const std::filesystem::path& databaseFile,
                                               const std::string& conninfo) {
    // An empty connection string is the mark of SQLite, and databaseFile is used only then.
    if (conninfo.empty()) {
        return std::make_unique<SqliteTables>(databaseFile);
    }
    return std::make_unique<ServerTables>(conninfo);
}

std::unique_ptr<StoredTables> EngineFolder::OpenTables() const {
    return openStoredTables(folder_->DatabaseFile(), conninfo_);
}

}  // namespace testsupport
