/*
 * Binds the program's named-parameter queries, runs them over one lazily made PostgreSQL
 * connection and turns values into and out of libpq's text form. A query's text is bound first,
 * then Server() supplies a working connection, then the statement runs inside a PgTransaction that
 * takes effect only at Commit. What Table() learns from the catalogue stays in tables_, and a
 * delete consults that store, with the kept keys, to decide whether those keys can be mended. The
 * mending comes after the commit, so a failed statement leaves them as they were.
 */
#include "data/pg/PgDatabase.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "data/EngineError.h"
#include "data/sqlite/SqlText.h"
#include "data/pg/PgError.h"
#include "data/pg/PgRows.h"
#include "data/pg/PgTransaction.h"
#include "data/pg/ResultNames.h"
#include "data/pg/ServerSchema.h"

namespace data::pg {

namespace {

// The server's type OIDs the tables use.
constexpr unsigned kInt8 = 20;
constexpr unsigned kInt2 = 21;
constexpr unsigned kInt4 = 23;
constexpr unsigned kVarchar = 1043;
constexpr unsigned kBpchar = 1042;
constexpr unsigned kTime = 1083;

// ASCII only, whatever the locale: a byte of an accented UTF-8 letter ends the name, so ":preço"
// is read as the parameter "pre".
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Where the quoted text that opens at `at` ends (one past its closing quote); a doubled quote
// stays inside.
std::size_t pastQuoted(std::string_view sql, std::size_t at) {
    const char quote = sql[at];
    std::size_t i = at + 1;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            // For 'a''b' opened at 0, the quotes at 2 and 3 are stepped over together and the one
            // at 5 closes the text, so the answer is 6.
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // A quote that is never closed takes the rest of the text with it, so no parameter is looked
    // for there.
    return sql.size();
}

}  // namespace

// One pass from left to right. "a = :X AND b = :y AND c = :x" becomes "a = $1 AND b = $2 AND c =
// $1" with two values, since names are compared without regard to case.
BoundSql bindServerParams(std::string_view sql, const QueryText& query) {
    BoundSql bound;
    std::vector<std::string> names;  // lower case, in the order of their numbers
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = pastQuoted(sql, i);
            bound.sql.append(sql.substr(i, end - i));
            i = end;
            continue;
        }
        // Both colons are copied at once; otherwise the second one of "x::int" would be taken as
        // the start of a parameter named "int".
        if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
            bound.sql += "::";
            i += 2;
            continue;
        }
        if (c != ':') {
            bound.sql += c;
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < sql.size() && isNameChar(sql[end])) {
            ++end;
        }
        const std::string_view name = sql.substr(i + 1, end - i - 1);
        if (name.empty()) {
            throw EngineError(query.Describe("a parameter without a name in the SQL text"));
        }
        const auto param =
            std::find_if(query.params.begin(), query.params.end(),
                         [&](const Param& p) { return equalsIgnoreCase(p.Name(), name); });
        if (param == query.params.end()) {
            throw EngineError(query.Describe("no value for the parameter " + std::string(name)));
        }
        const std::string key = lowerAscii(name);
        // names and bound.params grow together, so a name's index plus one is its number. A name
        // met before gets its old number and adds no second value.
        auto known = std::find(names.begin(), names.end(), key);
        if (known == names.end()) {
            names.push_back(key);
            bound.params.push_back(serverParam(param->GetValue()));
            // Taken again from the end because push_back may have moved the vector's contents,
            // which leaves the iterator from the search invalid.
            known = names.end() - 1;
        }
        bound.sql += "$" + std::to_string(known - names.begin() + 1);
        i = end;
    }
    return bound;
}

// An empty text goes as an empty text, not as null; what is neither an integer nor a text becomes
// null.
PgParam serverParam(const Value& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*number);
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    return std::nullopt;
}

Value programValue(const PgResult& result, int row, int column, FieldKind kind) {
    // Asked first because Text gives "" for null too, which would read as an empty text, or as a
    // bad number in an integer column.
    if (result.IsNull(row, column)) {
        return std::monostate{};
    }
    const std::string_view text = result.Text(row, column);
    if (kind == FieldKind::SmallInt || kind == FieldKind::Integer) {
        std::int64_t number = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The whole text must be the number: "12a" stops early and fails on end, while an empty
        // text or one beyond 64 bits fails on ec.
        if (ec != std::errc() || end != text.data() + text.size()) {
            throw EngineError("the server gave \"" + std::string(text) + "\" for a number in " +
                              result.ColumnName(column));
        }
        return number;
    }
    return std::string(text);
}

FieldDef fieldDefOfType(unsigned type, int modifier) {
    FieldDef def;
    switch (type) {
        case kInt2:
            def.kind = FieldKind::SmallInt;
            break;
        case kInt4:
        case kInt8:
            def.kind = FieldKind::Integer;
            break;
        case kTime:
            def.kind = FieldKind::Time;
            break;
        case kVarchar:
        case kBpchar:
            // The server's modifier for a length is the length plus 4, so varchar(40) arrives as
            // 44 and gives 40. A column declared without a length has -1 and gets size 0.
            def.size = modifier >= 4 ? modifier - 4 : 0;
            break;
        default:
            break;
    }
    return def;
}

PgDatabase::PgDatabase(std::string conninfo) : conninfo_(std::move(conninfo)) {}

PgDatabase::~PgDatabase() = default;

// If the first connection attempt throws, connection_ stays empty and the next call tries again.
// FoundBroken is false inside a transaction, so a reconnect does not slip a new connection under
// one that is under way.
PgConnection& PgDatabase::Server() {
    if (!connection_) {
        connection_ = std::make_unique<PgConnection>(conninfo_);
    } else if (connection_->FoundBroken()) {
        // Lost in use, or found broken before the first statement of a transaction (a server
        // restarted meanwhile): nothing of what follows reached the old connection.
        connection_->Reconnect();
    }
    return *connection_;
}

PgConnection* PgDatabase::ConnectedServer() noexcept {
    return connection_ && !connection_->IsLost() ? connection_.get() : nullptr;
}

// Asks the server once for each name and keeps the answer as long as this object lives. The
// reference stays good while other tables are added, because a std::map does not move its
// elements; PgRows relies on that by keeping a pointer to the table.
const ServerTable& PgDatabase::Table(const std::string& name) {
    const std::string key = lowerAscii(name);
    if (const auto known = tables_.find(key); known != tables_.end()) {
        return known->second;
    }
    // The table as an unquoted name finds it: folded to lower case, in the search path.
    const PgResult columns = Server().Exec(
        "SELECT a.attname, a.atttypid, a.atttypmod, "
        "  EXISTS (SELECT 1 FROM pg_catalog.pg_index i WHERE i.indrelid = a.attrelid "
        "          AND i.indisprimary AND i.indnatts = 1 AND i.indkey[0] = a.attnum), "
        "  pg_catalog.quote_ident(c.relname), c.relname, c.oid, "
        // The change counter's trigger: statement-level, enabled, firing on every change of
        // the keys (an UPDATE of any column, or of the key column).
        "  EXISTS (SELECT 1 FROM pg_catalog.pg_trigger t "
        "          JOIN pg_catalog.pg_proc p ON p.oid = t.tgfoid "
        "          WHERE t.tgrelid = c.oid AND p.proname = $2 AND t.tgenabled IN ('O', 'A') "
        "            AND t.tgtype & 1 = 0 AND t.tgtype & 60 = 60 "
        "            AND (pg_catalog.cardinality(t.tgattr::int2[]) = 0 "
        "                 OR EXISTS (SELECT 1 FROM pg_catalog.pg_index i "
        "                            WHERE i.indrelid = c.oid AND i.indisprimary "
        "                              AND i.indkey[0] = ANY (t.tgattr::int2[])))) "
        "    AND pg_catalog.to_regclass($3) IS NOT NULL "
        "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
        "WHERE a.attrelid = pg_catalog.to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped "
        "ORDER BY a.attnum",
        {quoteIdentifier(key), kChangeCounterFunction, kChangeCounterTable});
    // to_regclass gives null for a name it cannot find, so a missing table shows up as no rows
    // rather than as a server error.
    if (columns.Rows() == 0) {
        // In the SQLite engine's words, so the operator reads the same sentence.
        throw EngineError("no such table: " + name, 1);
    }
    std::vector<std::string> serverNames;
    for (int row = 0; row < columns.Rows(); ++row) {
        serverNames.emplace_back(columns.Text(row, 0));
    }
    ServerTable table;
    for (const std::string& column : serverNames) {
        table.columns.push_back(quoteIdentifier(column));
    }
    // Columns, program names and field definitions all follow the attnum order of the result, so
    // one index, keyColumn included, serves for each of them.
    const std::vector<std::string> names = programColumnNames("", serverNames);
    table.name = name;
    table.identifier = std::string(columns.Text(0, 4));
    table.relation = std::string(columns.Text(0, 5));
    table.oid = std::string(columns.Text(0, 6));
    std::vector<FieldDef> defs;
    for (int row = 0; row < columns.Rows(); ++row) {
        FieldDef def =
            fieldDefOfType(static_cast<unsigned>(std::stoul(std::string(columns.Text(row, 1)))),
                           std::stoi(std::string(columns.Text(row, 2))));
        def.name = names[static_cast<std::size_t>(row)];
        // Booleans arrive as "t" or "f". The query marks a column only when it is the whole
        // primary key, so a key of several columns leaves keyColumn at -1.
        if (columns.Text(row, 3) == "t") {
            table.keyColumn = row;
        }
        defs.push_back(std::move(def));
    }
    // The trigger test reads the same in each row, so row 0 is enough. Its mask 60 is 4 + 8 + 16 +
    // 32: insert, delete, update and truncate must all fire the trigger, and bit 1, for row-level
    // triggers, must be clear.
    table.countsChanges = table.keyColumn >= 0 && columns.Text(0, 7) == "t";
    table.fields = std::make_shared<const FieldSet>(std::move(defs));
    // Stored only once everything has been read, so an exception on the way leaves no half-filled
    // table behind.
    return tables_.emplace(key, std::move(table)).first->second;
}

std::unique_ptr<Rows> PgDatabase::Open(const QueryText& query, bool live, Rows* reuse) {
    const auto select = parseSelectStar(query.sql);
    if (live && !select) {
        throw EngineError(
            query.Describe("a live query reads the rows of one table: SELECT * FROM <table>"));
    }
    if (select) {
        // The rows share ownership of the database, so this object must itself be held by a
        // shared_ptr; shared_from_this throws otherwise.
        return PgRows::Open(shared_from_this(), *select, query, reuse);
    }
    return openServerResult(*this, query);
}

// The stream keeps a reference to the connection but no share in the database, which must
// therefore outlive it. Its read-only transaction stays open until Next passes the last row or
// fails, or the stream is destroyed.
std::unique_ptr<RowStream> PgDatabase::Stream(const QueryText& query) {
    return openServerStream(*this, query);
}

const ServerTable* PgDatabase::KeptTableDeletedFrom(std::string_view sql) const {
    const std::string text = lowerAscii(trimBlanks(sql));
    // Plain substring tests, careful on purpose: a "using" inside a quoted value also gives
    // nullptr, and the delete then simply runs as it was written.
    if (!text.starts_with("delete") || text.find("returning") != std::string::npos ||
        text.find("using") != std::string::npos) {
        return nullptr;
    }
    const std::string name = firstTableName(text);
    const auto known = tables_.find(name);
    // Looks only at tables already read, so this never sends anything to the server.
    if (known == tables_.end() || known->second.keyColumn < 0 || !keys_.Holds(known->second)) {
        return nullptr;
    }
    return &known->second;
}

int PgDatabase::Execute(const QueryText& query) {
    BoundSql bound = bindServerParams(query.sql, query);
    PgConnection& server = Server();
    // A delete of a table whose keys are kept returns what it deleted and the number its
    // statement gave the table, so the kept keys are mended rather than read again.
    const ServerTable* kept = server.InTransaction() ? nullptr : KeptTableDeletedFrom(query.sql);
    if (kept) {
        // The text may end in "; " and RETURNING must still belong to the same statement, so
        // trailing semicolons and blanks come off first.
        while (!bound.sql.empty() && (bound.sql.back() == ';' ||
                                      std::isspace(static_cast<unsigned char>(bound.sql.back())))) {
            bound.sql.pop_back();
        }
        // Added after the query's own values so that their numbers stay valid: with two of them,
        // this one is $3.
        bound.params.push_back(kVersionSetting + kept->relation);
        // On a line of its own: a comment at the end of the text stays a comment.
        bound.sql += "\nRETURNING " + kept->columns[static_cast<std::size_t>(kept->keyColumn)] +
                     ", pg_catalog.current_setting($" + std::to_string(bound.params.size()) +
                     ", true)";
    }
    // Begun after the InTransaction test above, which asks about a transaction the caller already
    // had open, not about this one.
    PgTransaction transaction(server);
    const PgResult result = server.Exec(bound.sql, bound.params);
    // A kept delete returns rows because of the RETURNING added here. For other statements the
    // throw comes before Commit, so their changes are not committed.
    if (result.ReturnsRows() && !kept) {
        throw EngineError(query.Describe("the statement returns rows: open it instead"));
    }
    transaction.Commit();
    if (kept) {
        std::vector<std::int64_t> deleted;
        // Stays empty when no row was deleted or the setting has no value; otherwise the last
        // row's number is used.
        std::optional<std::int64_t> version;
        for (int row = 0; row < result.Rows(); ++row) {
            deleted.push_back(serverKey(result.Text(row, 0)));
            version = result.IsNull(row, 1) ? std::nullopt : serverNumber(result.Text(row, 1));
        }
        keys_.Written(*kept, version, {}, deleted);
    }
    return static_cast<int>(result.AffectedRows());
}

// Inside a longer transaction no statement learns the number the change counter gave its table,
// so kept keys of a table it changes are read again at the next opening (ServerKeys.h).
std::vector<int> PgDatabase::ExecuteAll(std::span<const QueryText> statements) {
    // All statements are bound before the first is sent, so a missing value in the third one stops
    // the call with nothing run.
    std::vector<BoundSql> bound;
    for (const QueryText& query : statements) {
        bound.push_back(bindServerParams(query.sql, query));
    }
    PgConnection& server = Server();
    PgTransaction transaction(server);
    std::vector<int> changed;
    for (std::size_t i = 0; i < bound.size(); ++i) {
        const PgResult result = server.Exec(bound[i].sql, bound[i].params);
        // Leaving before Commit gives up the earlier statements of the list as well.
        if (result.ReturnsRows()) {
            throw EngineError(
                statements[i].Describe("the statement returns rows: open it instead"));
        }
        // One count for each statement, in the order given, so changed[i] belongs to
        // statements[i].
        changed.push_back(static_cast<int>(result.AffectedRows()));
    }
    transaction.Commit();
    return changed;
}

}  // namespace data::pg
