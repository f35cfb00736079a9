/*
 * Runs SQL given as text over a single SQLite connection, which the constructor opens and the
 * destructor closes. The queries compile their statement with prepare, advance it with step and
 * copy the columns out before the statement is finalized on leaving the method. Both helpers turn
 * SQLite's error codes into exceptions, so the methods only have to tell a row from the end.
 */
#include "tests/support/RawDatabase.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, Finalize>;

// Compiles only the first statement in the text; Exec is the one that runs several.
Stmt prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in: " + sql);
    }
    return Stmt(s);
}

// Returns SQLITE_ROW or SQLITE_DONE and nothing else; a busy database throws like any other error.
int step(sqlite3* db, sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    return rc;
}

}  // namespace

RawDatabase::RawDatabase(const std::filesystem::path& file) {
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close. The close is needed
        // here because a constructor that throws gets no destructor call.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error(message + ": " + file.string());
    }
}

RawDatabase::~RawDatabase() {
    sqlite3_close_v2(db_);
}

void RawDatabase::Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw std::runtime_error(message + " in: " + sql);
    }
}

std::optional<std::int64_t> RawDatabase::Int(const std::string& sql) {
    Stmt s = prepare(db_, sql);
    if (step(db_, s.get()) != SQLITE_ROW) {
        throw std::runtime_error("no row from: " + sql);
    }
    if (sqlite3_column_type(s.get(), 0) == SQLITE_NULL) {
        return std::nullopt;
    }
    return sqlite3_column_int64(s.get(), 0);
}

std::optional<std::string> RawDatabase::Text(const std::string& sql) {
    Stmt s = prepare(db_, sql);
    if (step(db_, s.get()) != SQLITE_ROW) {
        throw std::runtime_error("no row from: " + sql);
    }
    if (sqlite3_column_type(s.get(), 0) == SQLITE_NULL) {
        return std::nullopt;
    }
    // The byte count keeps text that holds zero bytes whole.
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)),
                       static_cast<std::size_t>(sqlite3_column_bytes(s.get(), 0)));
}

std::vector<std::int64_t> RawDatabase::Ints(const std::string& sql) {
    Stmt s = prepare(db_, sql);
    std::vector<std::int64_t> out;
    while (step(db_, s.get()) == SQLITE_ROW) {
        out.push_back(sqlite3_column_int64(s.get(), 0));
    }
    return out;
}

std::string RawDatabase::Row(const std::string& sql, const std::string& except) {
    Stmt s = prepare(db_, sql);
    if (step(db_, s.get()) != SQLITE_ROW) {
        throw std::runtime_error("no row from: " + sql);
    }
    std::string row;
    // With NOME 'Ana' and MES null the result is NOME=Ana|MES=-|, the last pair also ending in a
    // bar.
    for (int c = 0; c < sqlite3_column_count(s.get()); ++c) {
        const std::string name = sqlite3_column_name(s.get(), c);
        if (name == except) {
            continue;
        }
        const unsigned char* text = sqlite3_column_text(s.get(), c);
        row += name + "=" +
               (text ? std::string(reinterpret_cast<const char*>(text),
                                   static_cast<std::size_t>(sqlite3_column_bytes(s.get(), c)))
                     : "-") +
               "|";
    }
    return row;
}

void RawDatabase::InsertCards(int count) {
    // Outside a transaction SQLite would commit each insert on its own, which is much slower for
    // many rows.
    Exec("BEGIN");
    for (int i = 1; i <= count; ++i) {
        InsertCard(i, "Funcionário número " + std::to_string(i), "Dezembro");
    }
    Exec("COMMIT");
}

void RawDatabase::InsertCard(std::int64_t controle, const std::string& nome,
                             const std::string& mes) {
    // Bound values need no quoting, so a name may hold an apostrophe.
    Stmt s = prepare(db_, "INSERT INTO FICHA (CONTROLE, NOME, MES) VALUES (?1, ?2, ?3)");
    sqlite3_bind_int64(s.get(), 1, controle);
    sqlite3_bind_text(s.get(), 2, nome.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s.get(), 3, mes.c_str(), -1, SQLITE_TRANSIENT);
    step(db_, s.get());
}

}  // namespace testsupport
