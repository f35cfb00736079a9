/*
 * Wraps a prepared SQLite statement: compiles the text, binds values, steps through rows and turns
 * columns into Value objects. The order of calls is bind, step until false while reading columns
 * after each true, then reset before binding again. SQLite's error codes go to the connection's
 * Fail, which reports them as exceptions. A Value holds an integer, a text or nothing, so the
 * other storage classes of SQLite are mapped onto these.
 */
#include "data/sqlite/Statement.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>

#include "data/sqlite/Connection.h"
#include "data/EngineError.h"

namespace data {

// Stops the build if the engine's own constant ever differs from SQLite's extended code for a
// primary key that is already taken.
static_assert(EngineError::kPrimaryKeyTaken == SQLITE_CONSTRAINT_PRIMARYKEY);

namespace {

// Reuses the memory of a text already there: the rows kept in memory are refilled in place.
void AssignText(Value& into, const char* data, int size) {
    // SQLite returns a null pointer for an empty blob, and the text is then empty.
    const std::string_view text(data ? data : "", static_cast<std::size_t>(size));
    if (auto* existing = std::get_if<std::string>(&into)) {
        existing->assign(text);
    } else {
        into = std::string(text);
    }
}

// The semicolon counts as blank, so "SELECT 1;;" is still one statement.
bool isBlank(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';') {
            return false;
        }
    }
    return true;
}

}  // namespace

Statement::Statement(Connection& connection, std::string_view sql) : connection_(connection) {
    const char* tail = nullptr;
    // The length is passed because a string_view needn't end in a zero byte. The persistent flag
    // tells SQLite that the statement is likely to be kept and reused.
    const int rc = sqlite3_prepare_v3(connection.Handle(), sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt_, &tail);
    if (rc != SQLITE_OK) {
        connection.Fail(rc);
    }
    // An empty text, or one holding only comments, compiles without an error but yields no
    // statement.
    if (stmt_ == nullptr) {
        throw EngineError(connection.Describe("the SQL text holds no statement"));
    }
    // The tail points just past the first statement: for "SELECT 1; " that is 9 characters in,
    // leaving one space.
    const std::size_t used = static_cast<std::size_t>(tail - sql.data());
    if (!isBlank(sql.substr(used))) {
        // The destructor doesn't run when a constructor throws, so the statement must be finalized
        // here or it would leak.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw EngineError(connection.Describe("the SQL text holds more than one statement"));
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Relies on Fail never returning, as there is no value to return after it.
    connection_.Fail(rc);
}

void Statement::Reset() noexcept {
    // The result is ignored on purpose: it only repeats the error of the last step, which Step has
    // already reported.
    sqlite3_reset(stmt_);
    // Unbound parameters count as NULL, so every run after a reset must bind all its values again.
    sqlite3_clear_bindings(stmt_);
}

// SQLite refuses to bind while a statement is partway through its rows, so a Reset has to come
// before.
void Statement::Bind(int index, const Value& value) {
    int rc = SQLITE_OK;
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        rc = sqlite3_bind_int64(stmt_, index, *i);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the Value may change or go away before
        // the step.
        rc = sqlite3_bind_text64(stmt_, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
        rc = sqlite3_bind_null(stmt_, index);
    }
    if (rc != SQLITE_OK) {
        connection_.Fail(rc);
    }
}

int Statement::ParamCount() const {
    return sqlite3_bind_parameter_count(stmt_);
}

std::string Statement::ParamName(int index) const {
    const char* name = sqlite3_bind_parameter_name(stmt_, index);
    return name ? name : "";
}

int Statement::ColumnCount() const {
    return sqlite3_column_count(stmt_);
}

std::string Statement::ColumnName(int index) const {
    const char* name = sqlite3_column_name(stmt_, index);
    return name ? name : "";
}

const char* Statement::DeclaredType(int index) const {
    // SQLite owns this text, which doesn't outlive the statement; copy it to keep it.
    return sqlite3_column_decltype(stmt_, index);
}

Value Statement::ColumnValue(int index) const {
    Value value;
    ReadColumn(index, value);
    return value;
}

void Statement::ReadColumn(int index, Value& into) const {
    // One look-up of the column, then its value read directly: the connection is used by one
    // thread at a time, so the value needs no protection.
    sqlite3_value* value = sqlite3_column_value(stmt_, index);
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            into = static_cast<std::int64_t>(sqlite3_value_int64(value));
            return;
        case SQLITE_FLOAT: {
            // Not written by this engine; a whole number reads as an integer, any other as text.
            const double d = sqlite3_value_double(value);
            // 3.0 becomes the integer 3 and 2.5 the text "2.5". The limit lies below 2^63, about
            // 9.22e18, so the cast can't overflow; infinity fails the limit and becomes text.
            if (std::trunc(d) == d && std::fabs(d) < 9.0e18) {
                into = static_cast<std::int64_t>(d);
                return;
            }
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.17g", d);
            into = std::string(buf);
            return;
        }
        case SQLITE_TEXT:
            // The text is copied because SQLite's pointer is valid only until the next step or
            // reset.
            AssignText(into, reinterpret_cast<const char*>(sqlite3_value_text(value)),
                       sqlite3_value_bytes(value));
            return;
        case SQLITE_BLOB:
            AssignText(into, static_cast<const char*>(sqlite3_value_blob(value)),
                       sqlite3_value_bytes(value));
            return;
        default:
            into = std::monostate{};
    }
}

// Leaves the conversion to SQLite, which reads NULL as 0; it suits columns known to hold integers,
// such as a rowid.
std::int64_t Statement::ColumnInt64(int index) const {
    return sqlite3_column_int64(stmt_, index);
}

bool Statement::IsReadOnly() const {
    return sqlite3_stmt_readonly(stmt_) != 0;
}

}  // namespace data
