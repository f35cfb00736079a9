/*
 * Runs SQL for tests over one libpq connection, opened by the constructor and closed by the
 * destructor. Every statement goes through run, which throws unless the server reports success.
 * Text builds on Rows, which copies each cell into strings before the result is freed.
 */
#include "pg/RawServer.h"

#include <libpq-fe.h>

#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

struct Clear {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, Clear>;

// Without parameters the text goes through PQexec, so it may hold several statements separated by
// semicolons; the result is then the last one's.
Result run(PGconn* conn, const std::string& sql, const RawServer::Row& params) {
    PGresult* r = nullptr;
    if (params.empty()) {
        r = PQexec(conn, sql.c_str());
    } else {
        std::vector<const char*> values;
        for (const auto& p : params) {
            // A null pointer binds SQL NULL, while an empty string stays an empty string. The
            // pointers borrow from params, which outlives the call.
            values.push_back(p ? p->c_str() : nullptr);
        }
        r = PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                         nullptr, nullptr, 0);
    }
    // Owned before the status check, so the throw below frees it too.
    Result result(r);
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw std::runtime_error(std::string(PQerrorMessage(conn)) + " in: " + sql);
    }
    return result;
}

}  // namespace

RawServer::RawServer(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) {
        // Copied first, because PQfinish frees the buffer that holds the message.
        const std::string message = PQerrorMessage(conn_);
        PQfinish(conn_);
        throw std::runtime_error(message + " (" + conninfo + ")");
    }
    // A test's own statements need no notices ("table does not exist, skipping").
    Exec("SET client_min_messages = warning");
}

RawServer::~RawServer() {
    PQfinish(conn_);
}

void RawServer::Exec(const std::string& sql, const Row& params) {
    run(conn_, sql, params);
}

std::optional<std::string> RawServer::Text(const std::string& sql, const Row& params) {
    const auto rows = Rows(sql, params);
    if (rows.empty() || rows.front().empty()) {
        throw std::runtime_error("no row from: " + sql);
    }
    return rows.front().front();
}

std::vector<RawServer::Row> RawServer::Rows(const std::string& sql, const Row& params) {
    const Result r = run(conn_, sql, params);
    std::vector<Row> rows;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        Row row;
        for (int c = 0; c < PQnfields(r.get()); ++c) {
            // PQgetvalue gives an empty string for NULL as well, so only PQgetisnull tells the two
            // apart.
            row.push_back(PQgetisnull(r.get(), i, c)
                              ? std::nullopt
                              : std::optional<std::string>(PQgetvalue(r.get(), i, c)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string RawServer::Identifier(const std::string& name) const {
    char* quoted = PQescapeIdentifier(conn_, name.c_str(), name.size());
    if (quoted == nullptr) {
        throw std::runtime_error(PQerrorMessage(conn_));
    }
    // The quotes are part of the text: a"b becomes "a""b". The copy lets libpq's buffer be freed
    // here.
    std::string text(quoted);
    PQfreemem(quoted);
    return text;
}

std::string RawServer::Literal(const std::string& value) const {
    char* quoted = PQescapeLiteral(conn_, value.c_str(), value.size());
    if (quoted == nullptr) {
        throw std::runtime_error(PQerrorMessage(conn_));
    }
    std::string text(quoted);
    PQfreemem(quoted);
    return text;
}

}  // namespace testsupport
