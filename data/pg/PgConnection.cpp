#include "data/pg/PgConnection.h"

#include <poll.h>

#include <cstdlib>
#include <string_view>

#include "data/EngineError.h"
#include "data/pg/LibPq.h"
#include "data/pg/PgError.h"

namespace data::pg {

namespace {

std::string trimmedEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

bool envSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether libpq reads the text as a connection string rather than a plain database name.
bool looksLikeConninfo(std::string_view text) {
    return text.find('=') != std::string_view::npos || text.starts_with("postgresql://") ||
           text.starts_with("postgres://");
}

// The server's words for a failed result: severity and message, and the detail when it gave one.
// libpq's own failures (no connection) have no fields; their whole text is used.
std::string serverTextOf(const PGresult* result, const PGconn* conn) {
    const char* primary =
        result ? libpq().PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (primary == nullptr) {
        const char* whole = result ? libpq().PQresultErrorMessage(result) : "";
        std::string text = trimmedEnd(whole ? whole : "");
        return text.empty() ? trimmedEnd(libpq().PQerrorMessage(conn)) : text;
    }
    const char* severity = libpq().PQresultErrorField(result, PG_DIAG_SEVERITY);
    std::string text = std::string(severity ? severity : "ERROR") + ": " + primary;
    if (const char* detail = libpq().PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL)) {
        text += "\n" + std::string(detail);
    }
    return text;
}

// The pointers borrow from `params`, which must stay alive and unchanged until the libpq call
// returns. A null pointer is how libpq receives an SQL null.
std::vector<const char*> valuesOf(const PgParams& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const PgParam& p : params) {
        values.push_back(p ? p->c_str() : nullptr);
    }
    return values;
}

}  // namespace

void checkConninfo(const std::string& conninfo) {
    if (!looksLikeConninfo(conninfo)) {
        return;  // a plain database name
    }
    char* error = nullptr;
    PQconninfoOption* options = libpq().PQconninfoParse(conninfo.c_str(), &error);
    if (options == nullptr) {
        const std::string text = trimmedEnd(error ? error : "");
        libpq().PQfreemem(error);
        throw EngineError(
            "A conexão com o servidor de dados está escrita de forma inválida.\n" + text, 0,
            EngineError::Cause::Worded);
    }
    bool password = false;
    for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        if (std::string_view(o->keyword) == "password" && o->val != nullptr && *o->val != '\0') {
            password = true;
        }
    }
    libpq().PQconninfoFree(options);
    if (password) {
        throw EngineError(
            "A senha do servidor de dados não pode ser escrita na conexão: guarde-a no arquivo "
            "~/.pgpass (ou no arquivo que PGPASSFILE indica) do usuário que usa o programa.",
            0, EngineError::Cause::Worded);
    }
}

PgConnection::PgConnection(const std::string& conninfo) : conninfo_(conninfo) {
    checkConninfo(conninfo_);
    try {
        Connect();
    } catch (...) {
        libpq().PQfinish(conn_);  // no destructor runs for an object that was never made
        throw;
    }
}

PgConnection::~PgConnection() {
    libpq().PQfinish(conn_);
}

void PgConnection::Connect() {
    // Settings before the connection string are defaults it may override; the encoding after it
    // is always the program's.
    std::vector<const char*> keys;
    std::vector<const char*> values;
    const auto add = [&](const char* key, const char* value) {
        keys.push_back(key);
        values.push_back(value);
    };
    const std::string timeout = std::to_string(kConnectTimeoutSeconds);
    if (!envSet("PGCONNECT_TIMEOUT")) {
        add("connect_timeout", timeout.c_str());
    }
    // A server that vanishes while a statement waits is noticed within about half a minute,
    // not after the system's TCP time-outs of many minutes.
    add("keepalives_idle", "10");
    add("keepalives_interval", "5");
    add("keepalives_count", "3");
    add("tcp_user_timeout", "30000");
    add("fallback_application_name", "Sistema Dalvek");
    add("dbname", conninfo_.c_str());
    add("client_encoding", "UTF8");
    keys.push_back(nullptr);
    values.push_back(nullptr);

    conn_ = libpq().PQconnectdbParams(keys.data(), values.data(), 1);
    if (conn_ == nullptr) {
        throw PgError(PgFailure::Connect, "out of memory");
    }
    if (libpq().PQstatus(conn_) != CONNECTION_OK) {
        throw PgError(PgFailure::Connect, trimmedEnd(libpq().PQerrorMessage(conn_)));
    }
    Setup();
}

void PgConnection::Setup() {
    try {
        // set_config is used because SET accepts no bound parameters; its `false` makes the
        // setting last for the session rather than the current transaction. A failure here is
        // reported as Connect, so callers see one kind of error for the whole connecting step.
        Exec("SELECT set_config('lock_timeout', $1, false)",
             {std::to_string(kLockTimeoutMs) + "ms"});
    } catch (const PgError& e) {
        throw PgError(PgFailure::Connect, e.ServerText(), e.SqlState());
    }
}

void PgConnection::Reconnect() {
    cached_.clear();  // a new session on the server knows none of them
    libpq().PQreset(conn_);
    if (libpq().PQstatus(conn_) != CONNECTION_OK) {
        throw PgError(PgFailure::Connect, trimmedEnd(libpq().PQerrorMessage(conn_)));
    }
    Setup();
}

PgResult PgConnection::Checked(PGresult* result) {
    const ExecStatusType status = result ? libpq().PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        return PgResult(result);
    }
    const char* state = result ? libpq().PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string sqlState = state ? state : "";
    std::string text = serverTextOf(result, conn_);
    libpq().PQclear(result);
    const PgFailure failure = libpq().PQstatus(conn_) == CONNECTION_BAD
                                  ? PgFailure::ConnectionLost
                                  : failureForSqlState(sqlState);
    throw PgError(failure, std::move(text), sqlState);
}

PgResult PgConnection::Exec(const std::string& sql, const PgParams& params) {
    const std::vector<const char*> values = valuesOf(params);
    return Checked(libpq().PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()),
                                        nullptr, values.data(), nullptr, nullptr, 0));
}

// Statements are keyed by their exact text, and each new text adds an entry that stays until
// Reconnect, so values belong in `params` and not in the SQL. Entries are never removed singly, so
// the size gives unused names: the first is dalvek_cached_1. The entry is added only after Prepare
// succeeds, so a failed one is tried again next time.
PgResult PgConnection::ExecCached(const std::string& sql, const PgParams& params) {
    auto known = cached_.find(sql);
    if (known == cached_.end()) {
        std::string name = "dalvek_cached_" + std::to_string(cached_.size() + 1);
        Prepare(name, sql);
        known = cached_.emplace(sql, std::move(name)).first;
    }
    return ExecPrepared(known->second, params);
}

void PgConnection::ExecScript(const std::string& sql) {
    Checked(libpq().PQexec(conn_, sql.c_str()));
}

void PgConnection::Prepare(const std::string& name, const std::string& sql) {
    Checked(libpq().PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr));
}

PgResult PgConnection::ExecPrepared(const std::string& name, const PgParams& params) {
    const std::vector<const char*> values = valuesOf(params);
    return Checked(libpq().PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()),
                                          values.data(), nullptr, nullptr, 0));
}

void PgConnection::Deallocate(const std::string& name) noexcept {
    if (IsLost() || TransactionFailed()) {
        return;
    }
    try {
        std::string quoted = "\"";
        // DEALLOCATE takes an identifier, not a bound parameter, so the name is quoted by hand and
        // inner quotes are doubled: a"b becomes "a""b".
        for (const char c : name) {
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        Exec("DEALLOCATE " + quoted + "\"");
    } catch (const std::exception&) {
        // Not prepared, or the connection broke: nothing is left to forget.
    }
}

bool PgConnection::IsLost() const {
    return libpq().PQstatus(conn_) == CONNECTION_BAD;
}

bool PgConnection::FoundBroken() {
    if (IsLost()) {
        return true;
    }
    if (libpq().PQtransactionStatus(conn_) != PQTRANS_IDLE) {
        return false;
    }
    // A server shutting down sends its reason, then closes: libpq reads the first and notices
    // the second at the next read. A few rounds suffice; an idle session gets little else (a
    // parameter's new value, a notice), which is left for the next statement to take.
    for (int round = 0; round < 8; ++round) {
        pollfd socket{libpq().PQsocket(conn_), POLLIN, 0};
        if (socket.fd < 0 || ::poll(&socket, 1, 0) <= 0) {
            return IsLost();
        }
        if (libpq().PQconsumeInput(conn_) == 0 || IsLost()) {
            return true;
        }
    }
    return IsLost();
}

bool PgConnection::InTransaction() const {
    const PGTransactionStatusType status = libpq().PQtransactionStatus(conn_);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

bool PgConnection::TransactionFailed() const {
    return libpq().PQtransactionStatus(conn_) == PQTRANS_INERROR;
}

std::string PgConnection::Option(const std::string& keyword) const {
    PQconninfoOption* options = libpq().PQconninfo(conn_);
    std::string value;
    for (const PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (keyword == o->keyword && o->val) {
            value = o->val;
        }
    }
    libpq().PQconninfoFree(options);
    return value;
}

}  // namespace data::pg
