#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/pg/PgResult.h"

struct pg_conn;
struct pg_result;

namespace data::pg {

// A bound parameter in libpq's text form; nothing stands for null.
using PgParam = std::optional<std::string>;
using PgParams = std::vector<PgParam>;

// One connection to a PostgreSQL server through libpq, closed with the object.
//
// Connecting waits kConnectTimeoutSeconds at most unless the connection string (or
// PGCONNECT_TIMEOUT) says otherwise, and TCP keepalives notice a server that went away while a
// statement waits. The client encoding is always UTF-8, the program's own. A statement waits
// kLockTimeoutMs at most for a lock another connection holds, then fails as RowLocked.
//
// The password never comes from the program: a connection string that carries one is refused,
// and libpq finds it in ~/.pgpass (or PGPASSFILE), or the server authenticates the user by peer
// or certificate.
class PgConnection {
  public:
    static constexpr int kConnectTimeoutSeconds = 5;
    static constexpr int kLockTimeoutMs = 1000;

    // Connects with a libpq connection string: "host=... port=... dbname=... user=...", a
    // postgresql:// URI, a plain database name, or "" for libpq's defaults. Throws EngineError,
    // before anything is sent, for a text libpq cannot read or one that carries a password;
    // PgError (Connect) with libpq's text when no connection can be made.
    explicit PgConnection(const std::string& conninfo);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs one statement; its values go as bound parameters $1, $2, ... and never into the text.
    // Throws PgError; after ConnectionLost every call fails the same way until Reconnect.
    PgResult Exec(const std::string& sql, const PgParams& params = {});
    // Runs a fixed text of several statements without parameters. Throws PgError.
    void ExecScript(const std::string& sql);
    // The same for a statement the program runs often: prepared on its first run and kept for
    // the connection's life (prepared again after Reconnect), so the server parses and plans it
    // once. Throws PgError as Exec.
    PgResult ExecCached(const std::string& sql, const PgParams& params = {});
    // Prepares a statement under a name, for ExecPrepared. Throws PgError.
    void Prepare(const std::string& name, const std::string& sql);
    PgResult ExecPrepared(const std::string& name, const PgParams& params);
    // Forgets a prepared statement; a rolled-back transaction does not. Never throws: outside a
    // working connection (lost, or in a failed transaction) it does nothing.
    void Deallocate(const std::string& name) noexcept;

    // Whether the connection broke (server stopped, network gone), as far as libpq has seen.
    bool IsLost() const;
    // Whether an idle connection (no transaction, no statement running) has broken since it was
    // last used: libpq sees a server that restarted meanwhile only when it reads from the socket,
    // so what the server sent before closing (or the closing itself) is read now, without
    // sending anything. A statement then run first on a new connection was never sent on the
    // old one. Always false inside a transaction. Never throws.
    bool FoundBroken();
    // Inside BEGIN ... COMMIT, also when a statement of it failed.
    bool InTransaction() const;
    // Inside a transaction that a failed statement has spoiled: only ROLLBACK is accepted.
    bool TransactionFailed() const;

    // Connects again with the same settings; prepared statements are gone. Throws PgError
    // (Connect) while the server cannot be reached; the connection then stays lost.
    void Reconnect();

    // A connection setting in use ("host", "port", "dbname", "user", "connect_timeout"), or ""
    // when it has no value.
    std::string Option(const std::string& keyword) const;

  private:
    void Connect();
    void Setup();
    PgResult Checked(pg_result* result);  // throws PgError for a failed result

    std::string conninfo_;
    pg_conn* conn_ = nullptr;
    std::map<std::string, std::string> cached_;  // the name of each statement ExecCached prepared
};

// Throws EngineError when libpq cannot read the connection string, or when it carries a
// password (which belongs in ~/.pgpass, never in the program's settings or command line).
void checkConninfo(const std::string& conninfo);

}  // namespace data::pg
