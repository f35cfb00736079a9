#include "data/Query.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <unordered_map>

#include "base/Utf8.h"
#include "calc/TimeText.h"
#include "data/Connection.h"
#include "data/Session.h"
#include "data/SqlText.h"
#include "data/Statement.h"
#include "data/Transaction.h"

namespace data {

namespace {

using Row = std::vector<Value>;

const Value kNull{};

std::string quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

std::optional<std::int64_t> parseDecimal(std::string_view text) {
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool hasDigit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isIntegerKind(FieldKind kind) {
    return kind == FieldKind::SmallInt || kind == FieldKind::Integer;
}

// The range of a column's integers, or of a parameter's.
void checkRange(const std::string& name, FieldKind kind, std::int64_t value) {
    const std::int64_t low = kind == FieldKind::SmallInt ? std::numeric_limits<std::int16_t>::min()
                                                         : std::numeric_limits<std::int32_t>::min();
    const std::int64_t high = kind == FieldKind::SmallInt
                                  ? std::numeric_limits<std::int16_t>::max()
                                  : std::numeric_limits<std::int32_t>::max();
    if (value < low || value > high) {
        throw EngineError(std::to_string(value) + " is out of range for the field " + name);
    }
}

std::optional<calc::TimeValue> parseStoredTime(std::string_view text) {
    return calc::parseTimeTextWithSeconds(text);
}

// "hh:mm:ss" as the engine writes it: two digits each, hours 00 to 23.
bool isStoredTimeForm(std::string_view t) {
    const auto digit = [&](std::size_t i, char max) { return t[i] >= '0' && t[i] <= max; };
    return t.size() == 8 && t[2] == ':' && t[5] == ':' && digit(0, '2') &&
           digit(1, t[0] == '2' ? '3' : '9') && digit(3, '5') && digit(4, '9') && digit(6, '5') &&
           digit(7, '9');
}

// A time in the stored form, read without the general parser (the printout reads many).
calc::TimeValue storedFormTime(std::string_view t) {
    const auto two = [&](std::size_t i) { return (t[i] - '0') * 10 + (t[i + 1] - '0'); };
    return calc::TimeValue::FromHMS(two(0), two(3), two(6));
}

// A text set into a column, in the form the column stores.
Value valueFromText(const FieldDef& def, std::string_view text) {
    switch (def.kind) {
        case FieldKind::Text: {
            if (!base::isValidUtf8(text)) {
                throw EngineError("the text for the field " + def.name + " is not valid UTF-8");
            }
            return std::string(def.size > 0 ? base::utf8Prefix(text, static_cast<std::size_t>(def.size))
                                            : text);
        }
        case FieldKind::SmallInt:
        case FieldKind::Integer: {
            if (trimBlanks(text).empty()) {
                return kNull;
            }
            const auto value = parseDecimal(text);
            if (!value) {
                throw EngineError("'" + std::string(text) +
                                  "' não é um número inteiro válido para o campo " + def.name +
                                  ".");
            }
            checkRange(def.name, def.kind, *value);
            return *value;
        }
        case FieldKind::Time: {
            if (!hasDigit(text)) {
                return kNull;  // an empty text, or a time field with no position filled
            }
            const auto value = parseStoredTime(text);
            if (!value) {
                throw EngineError("'" + std::string(text) + "' não é uma hora válida para o campo " +
                                  def.name + ".");
            }
            return calc::formatHHMMSS(*value);
        }
    }
    return kNull;
}

std::int32_t integerFromValue(const std::string& name, const Value& value) {
    if (isNull(value)) {
        return 0;
    }
    std::optional<std::int64_t> number;
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        number = *i;
    } else {
        number = parseDecimal(std::get<std::string>(value));
    }
    if (!number) {
        throw EngineError("'" + std::get<std::string>(value) +
                          "' não é um número inteiro válido (" + name + ")");
    }
    checkRange(name, FieldKind::Integer, *number);
    return static_cast<std::int32_t>(*number);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct Query::Impl {
    // A small direct-mapped cache of fetched rows, by rowid: consecutive rows never collide,
    // and its size stays bounded however many rows the query has.
    static constexpr std::size_t kCachedRows = 256;
    static constexpr int kFetchedTogether = 32;
    struct CachedRow {
        bool filled = false;
        std::int64_t rowid = 0;
        Row values;
    };

    std::string name;
    std::string alias;
    std::string sql;
    bool live;
    std::vector<Param> params;
    std::vector<QueryListener*> listeners;

    // Kept after closing, so a closed query still knows its fields (and reads them as null).
    std::shared_ptr<const FieldSet> fieldSet;

    bool active = false;
    DataSetState state = DataSetState::Inactive;
    std::shared_ptr<Connection> connection;

    // The rows of one table: their rowids, in the query's order, fixed when it opens.
    bool byRowid = false;
    std::string table;  // as the schema spells it
    int rowidColumn = -1;
    RowidList rowids;
    std::vector<CachedRow> cache;
    Statement* fetchOne = nullptr;  // both owned by `connection`
    Statement* fetchRange = nullptr;
    // Any other query: its whole result, read when it opens.
    std::vector<Row> rows;

    int current = -1;
    bool eof = true;
    bool bof = true;

    Row pending;
    std::vector<bool> modified;
    std::int64_t editRowid = 0;
    int insertAt = 0;
    int rowBeforeInsert = -1;

    Impl(std::string n, std::string a, std::string s, bool l)
        : name(std::move(n)), alias(std::move(a)), sql(std::move(s)), live(l) {}

    std::string Describe(const std::string& what) const { return what + " (" + name + ")"; }

    int Count() const {
        return byRowid ? static_cast<int>(rowids.Size()) : static_cast<int>(rows.size());
    }

    bool Pending() const { return state == DataSetState::Edit || state == DataSetState::Insert; }

    void RequireActive() const {
        if (!active) {
            throw EngineError(Describe("the query is closed"));
        }
    }

    void RequireBrowse() const {
        RequireActive();
        if (Pending()) {
            throw EngineError(Describe("the query has a pending row: post or cancel it first"));
        }
    }

    void RequireLive() const {
        if (!live) {
            throw EngineError(Describe("the query is read-only"));
        }
    }

    int controlsDisabled = 0;
    bool changedWhileDisabled = false;

    template <typename F>
    void Notify(F f) {
        if (controlsDisabled > 0) {
            changedWhileDisabled = true;
            return;
        }
        const auto snapshot = listeners;
        for (QueryListener* l : snapshot) {
            if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) {
                (l->*f)();
            }
        }
    }

    const std::vector<FieldDef>& Defs() const {
        static const std::vector<FieldDef> none;
        return fieldSet ? fieldSet->defs : none;
    }

    const FieldDef& Def(int field) const {
        const auto& defs = Defs();
        if (static_cast<std::size_t>(field) >= defs.size()) {
            NoSuchField(field);
        }
        return defs[static_cast<std::size_t>(field)];
    }

    [[noreturn]] void NoSuchField(int field) const {
        throw EngineError(Describe("no field number " + std::to_string(field)));
    }

    // Binds every ":name" of the statement to its declared parameter.
    void BindParams(Statement& statement) const {
        for (int i = 1; i <= statement.ParamCount(); ++i) {
            const std::string written = statement.ParamName(i);
            if (written.size() < 2) {
                throw EngineError(Describe("a parameter without a name in the SQL text"));
            }
            const std::string_view wanted = std::string_view(written).substr(1);
            const auto it = std::find_if(params.begin(), params.end(), [&](const Param& p) {
                return equalsIgnoreCase(p.Name(), wanted);
            });
            if (it == params.end()) {
                throw EngineError(Describe("no value for the parameter " + std::string(wanted)));
            }
            statement.Bind(i, it->GetValue());
        }
    }

    // ---- reading

    const Row& RowAt(int position) {
        if (!byRowid) {
            return rows[static_cast<std::size_t>(position)];
        }
        if (cache.empty()) {
            cache.resize(kCachedRows);
        }
        CachedRow& slot = SlotOf(position);
        if (!slot.filled || slot.rowid != RowidAt(position)) {
            FetchAround(position);
        }
        return slot.values;
    }

    std::int64_t RowidAt(int position) const { return rowids[static_cast<std::size_t>(position)]; }

    CachedRow& SlotOf(int position) {
        return cache[static_cast<std::uint64_t>(RowidAt(position)) % kCachedRows];
    }

    bool IsCached(int position) {
        const CachedRow& slot = SlotOf(position);
        return slot.filled && slot.rowid == RowidAt(position);
    }

    // Rows are mostly read one after the other (the printout, a scrolling grid), so the rows
    // next to the one asked for, in the direction of travel, are read with it in one read of
    // the database: in one pass over a range of rowids when they ascend closely (rows ordered
    // by their key, few deleted), else one by one, so that a pass never walks over many rows
    // the query does not hold.
    void FetchAround(int position) {
        int first = position;
        int last = std::min(position + kFetchedTogether, Count()) - 1;
        if (position + 1 < Count() && IsCached(position + 1)) {
            first = std::max(0, position - kFetchedTogether + 1);
            last = position;
        }
        bool inOnePass = RowidAt(last) - RowidAt(first) < 4 * kFetchedTogether;
        for (int p = first; p < last && inOnePass; ++p) {
            inOnePass = RowidAt(p) < RowidAt(p + 1);
        }
        ReadTransaction read(*connection);
        if (inOnePass) {
            FetchRange(first, last);
        } else {
            for (int p = first; p <= last; ++p) {
                if (p != position && !IsCached(p)) {
                    FetchOne(p);
                }
            }
        }
        // Two rows of the block may share a slot; the one asked for must be there.
        if (!IsCached(position)) {
            FetchOne(position);
        }
    }

    // Fills a row's slot with the statement's columns from `offset` on, or with null when
    // there is no statement (the row is no longer in the table).
    void Fill(int position, const Statement* from, int offset) {
        CachedRow& slot = SlotOf(position);
        const std::size_t fields = Defs().size();
        slot.rowid = RowidAt(position);
        slot.values.resize(fields);
        std::size_t i = 0;
        if (from != nullptr) {
            const auto n = static_cast<std::size_t>(std::max(from->ColumnCount() - offset, 0));
            for (const std::size_t read = std::min(n, fields); i < read; ++i) {
                from->ReadColumn(static_cast<int>(i) + offset, slot.values[i]);
            }
        }
        for (; i < fields; ++i) {
            slot.values[i] = std::monostate{};
        }
        slot.filled = true;
    }

    // A row removed since the query opened has no values left: it reads as null.
    void FetchOne(int position) {
        if (fetchOne == nullptr) {
            fetchOne = &connection->Cached("SELECT * FROM " + quoteIdentifier(table) +
                                           " WHERE rowid = ?1");
        }
        StatementReset reset(*fetchOne);
        fetchOne->Bind(1, RowidAt(position));
        Fill(position, fetchOne->Step() ? fetchOne : nullptr, 0);
    }

    // Positions first..last, whose rowids ascend. Rows added since the query opened are passed
    // over; rows removed since read as null.
    void FetchRange(int first, int last) {
        if (fetchRange == nullptr) {
            fetchRange = &connection->Cached("SELECT rowid, * FROM " + quoteIdentifier(table) +
                                             " WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid");
        }
        StatementReset reset(*fetchRange);
        fetchRange->Bind(1, RowidAt(first));
        fetchRange->Bind(2, RowidAt(last));
        int p = first;
        while (p <= last && fetchRange->Step()) {
            const std::int64_t rowid = fetchRange->ColumnInt64(0);
            for (; p <= last && RowidAt(p) < rowid; ++p) {
                Fill(p, nullptr, 0);
            }
            if (p <= last && RowidAt(p) == rowid) {
                Fill(p++, fetchRange, 1);
            }
        }
        for (; p <= last; ++p) {
            Fill(p, nullptr, 0);
        }
    }

    // Empties the cache, keeping its memory for the rows read after the next opening.
    void ForgetAll() {
        for (CachedRow& slot : cache) {
            slot.filled = false;
        }
    }

    void Forget(std::int64_t rowid) {
        if (!cache.empty()) {
            CachedRow& slot = cache[static_cast<std::uint64_t>(rowid) % kCachedRows];
            if (slot.rowid == rowid) {
                slot.filled = false;
            }
        }
    }

    const Value& ValueOf(int field) {
        Def(field);
        if (Pending()) {
            return pending[static_cast<std::size_t>(field)];
        }
        if (!active || current < 0) {
            return kNull;
        }
        return RowAt(current)[static_cast<std::size_t>(field)];
    }

    void SetValue(int field, Value value) {
        Def(field);
        if (!Pending()) {
            throw EngineError(Describe("the query is not editing or inserting"));
        }
        pending[static_cast<std::size_t>(field)] = std::move(value);
        modified[static_cast<std::size_t>(field)] = true;
        Notify(&QueryListener::RecordChanged);
    }

    // ---- opening

    // What opening read: the fields and the rows, applied to the query only once all is read.
    struct Opened {
        std::shared_ptr<const FieldSet> fields;
        bool byRowid = false;
        std::string table;
        int rowidColumn = -1;
        RowidList rowids;
        std::vector<Row> rows;
    };

    // Whether the clauses ask for every row of the table in rowid order: the connection then
    // keeps the list of rowids up to date, and opening again finds it ready.
    static bool WholeTableInRowidOrder(const TableColumns& columns, const SelectStar& select) {
        if (columns.rowidColumn < 0) {
            return ordersByRowid(select.rest, "");
        }
        return ordersByRowid(
            select.rest, columns.fields->defs[static_cast<std::size_t>(columns.rowidColumn)].name);
    }

    Opened OpenRowsOfTable(Connection& c, const SelectStar& select) const {
        const TableColumns* columns = c.KnownColumns(select.table);
        std::optional<RowidList> found;
        if (columns && WholeTableInRowidOrder(*columns, select)) {
            found = c.FindSnapshot(columns->name);
        }
        if (!found) {
            std::string idsSql = "SELECT rowid FROM " + quoteIdentifier(select.table);
            if (!select.rest.empty()) {
                idsSql += " " + select.rest;
            }
            // Prepared first: a missing table fails here with SQLite's own text.
            Statement ids(c, idsSql);
            columns = &c.Columns(select.table);
            const bool whole = WholeTableInRowidOrder(*columns, select);
            RowSnapshot snapshot{lowerAscii(columns->name), RowidList(),
                                 whole ? c.DataVersion() : 0, c.TotalChanges()};
            BindParams(ids);
            StatementReset reset(ids);
            std::vector<std::int64_t> list;
            while (ids.Step()) {
                list.push_back(ids.ColumnInt64(0));
            }
            found = RowidList(std::move(list));
            if (whole) {
                snapshot.rowids = *found;
                c.StoreSnapshot(std::move(snapshot));
            }
        }
        Opened opened;
        opened.fields = columns->fields;
        opened.byRowid = true;
        opened.table = columns->name;
        opened.rowidColumn = columns->rowidColumn;
        opened.rowids = std::move(*found);
        return opened;
    }

    Opened OpenResult(Connection& c) const {
        Statement statement(c, sql);
        if (statement.ColumnCount() == 0 || !statement.IsReadOnly()) {
            throw EngineError(Describe("the statement returns no rows: run it with ExecSQL"));
        }
        BindParams(statement);
        StatementReset reset(statement);
        std::vector<Row> result;
        while (statement.Step()) {
            Row row(static_cast<std::size_t>(statement.ColumnCount()));
            for (int i = 0; i < statement.ColumnCount(); ++i) {
                row[static_cast<std::size_t>(i)] = statement.ColumnValue(i);
            }
            result.push_back(std::move(row));
        }
        std::vector<FieldDef> defs;
        for (int i = 0; i < statement.ColumnCount(); ++i) {
            const std::string written = statement.ColumnName(i);
            FieldDef def;
            if (const char* declared = statement.DeclaredType(i)) {
                def = fieldDefFromDeclaredType(declared);
            } else {
                def = ExpressionDef(c, written, result, i);
            }
            def.name = resultColumnName(written);
            defs.push_back(std::move(def));
        }
        Opened opened;
        opened.fields = std::make_shared<const FieldSet>(std::move(defs));
        opened.rows = std::move(result);
        return opened;
    }

    // The kind of a computed column: an aggregate of a column takes that column's kind (a
    // count is an integer); anything else the kind of its first value.
    FieldDef ExpressionDef(Connection& c, const std::string& written,
                           const std::vector<Row>& result, int index) const {
        FieldDef def;
        if (const auto aggregate = parseAggregate(written)) {
            if (aggregate->function == "COUNT") {
                def.kind = FieldKind::Integer;
                return def;
            }
            const std::string from = firstTableName(sql);
            if (!from.empty() && (aggregate->function == "MAX" || aggregate->function == "MIN")) {
                try {
                    for (const FieldDef& column : c.Columns(from).fields->defs) {
                        if (equalsIgnoreCase(column.name, aggregate->argument)) {
                            return column;
                        }
                    }
                } catch (const EngineError&) {
                    // Not a table of its own (a view, a subquery): judged by the value below.
                }
            }
        }
        for (const Row& row : result) {
            const Value& v = row[static_cast<std::size_t>(index)];
            if (!isNull(v)) {
                def.kind =
                    std::holds_alternative<std::int64_t>(v) ? FieldKind::Integer : FieldKind::Text;
                break;
            }
        }
        return def;
    }

    // ---- writing

    // The INSERT of a pending row, made once for the table's fields.
    const std::string& InsertSql() {
        if (insertSqlFields != fieldSet || insertSqlTable != table) {
            std::string sql = "INSERT INTO " + quoteIdentifier(table) + " (";
            std::string values;
            for (std::size_t i = 0; i < Defs().size(); ++i) {
                sql += (i ? ", " : "") + quoteIdentifier(Defs()[i].name);
                values += (i ? ", ?" : "?") + std::to_string(i + 1);
            }
            insertSql = sql + ") VALUES (" + values + ")";
            insertSqlFields = fieldSet;
            insertSqlTable = table;
        }
        return insertSql;
    }
    std::string insertSql;
    std::shared_ptr<const FieldSet> insertSqlFields;
    std::string insertSqlTable;

    std::int64_t WriteInsert(Connection& c) {
        Statement& insert = c.Cached(InsertSql());
        const std::int64_t changesBefore = c.TotalChanges();
        Transaction transaction(c);
        std::int64_t rowid = 0;
        {
            StatementReset reset(insert);
            for (std::size_t i = 0; i < Defs().size(); ++i) {
                insert.Bind(static_cast<int>(i + 1), pending[i]);
            }
            insert.Step();
            rowid = c.LastInsertRowid();
        }
        transaction.Commit();
        c.NoteInsert(table, rowid, changesBefore);
        return rowid;
    }

    // Returns the row's rowid after the update (its INTEGER PRIMARY KEY may have been changed).
    std::int64_t WriteUpdate(Connection& c) {
        std::string sql = "UPDATE " + quoteIdentifier(table) + " SET ";
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < Defs().size(); ++i) {
            if (modified[i]) {
                sql += (changed.empty() ? "" : ", ") + quoteIdentifier(Defs()[i].name) + " = ?" +
                       std::to_string(changed.size() + 1);
                changed.push_back(i);
            }
        }
        if (changed.empty()) {
            return editRowid;  // nothing was changed: nothing to write
        }
        sql += " WHERE rowid = ?" + std::to_string(changed.size() + 1);
        Statement update(c, sql);
        const std::int64_t changesBefore = c.TotalChanges();
        Transaction transaction(c);
        {
            StatementReset reset(update);
            for (std::size_t k = 0; k < changed.size(); ++k) {
                update.Bind(static_cast<int>(k + 1), pending[changed[k]]);
            }
            update.Bind(static_cast<int>(changed.size() + 1), editRowid);
            update.Step();
            if (c.Changes() != 1) {
                throw EngineError(
                    c.Describe("the row to update is no longer in the table " + table));
            }
        }
        transaction.Commit();
        const bool keyChanged = rowidColumn >= 0 && modified[static_cast<std::size_t>(rowidColumn)];
        if (!keyChanged) {
            c.NoteUpdate(table, changesBefore);
            return editRowid;
        }
        // A new INTEGER PRIMARY KEY is the row's new rowid; SQLite took it as an integer.
        const Value& key = pending[static_cast<std::size_t>(rowidColumn)];
        const std::int64_t rowid =
            std::holds_alternative<std::int64_t>(key) ? std::get<std::int64_t>(key) : editRowid;
        return rowid;
    }
};

// ---------------------------------------------------------------------------------------------
// Field

const std::string& Field::FieldName() const {
    return query_->impl_->Def(index_).name;
}

FieldKind Field::Kind() const {
    return query_->impl_->Def(index_).kind;
}

int Field::Size() const {
    return query_->impl_->Def(index_).size;
}

bool Field::IsNull() const {
    return isNull(query_->impl_->ValueOf(index_));
}

std::string Field::AsString() const {
    auto& impl = *query_->impl_;
    const Value& v = impl.ValueOf(index_);
    if (isNull(v)) {
        return "";
    }
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return std::to_string(*i);
    }
    const std::string& text = std::get<std::string>(v);
    if (impl.Defs()[static_cast<std::size_t>(index_)].kind == FieldKind::Time &&
        !isStoredTimeForm(text)) {
        if (const auto t = parseStoredTime(text)) {
            return calc::formatHHMMSS(*t);
        }
    }
    return text;
}

std::int32_t Field::AsInteger() const {
    return integerFromValue(FieldName(), query_->impl_->ValueOf(index_));
}

calc::TimeValue Field::AsTime() const {
    const Value& v = query_->impl_->ValueOf(index_);
    if (isNull(v)) {
        return calc::TimeValue();
    }
    if (const auto* text = std::get_if<std::string>(&v)) {
        if (isStoredTimeForm(*text)) {
            return storedFormTime(*text);
        }
        if (const auto t = parseStoredTime(*text)) {
            return *t;
        }
        throw EngineError("'" + *text + "' não é uma hora válida (" + FieldName() + ")");
    }
    throw EngineError("the field " + FieldName() + " holds no time");
}

void Field::SetAsString(std::string_view text) {
    auto& impl = *query_->impl_;
    impl.SetValue(index_, valueFromText(impl.Def(index_), text));
}

void Field::SetAsInteger(std::int64_t value) {
    auto& impl = *query_->impl_;
    const FieldDef& def = impl.Def(index_);
    if (isIntegerKind(def.kind)) {
        checkRange(def.name, def.kind, value);
        impl.SetValue(index_, value);
    } else if (def.kind == FieldKind::Text) {
        impl.SetValue(index_, valueFromText(def, std::to_string(value)));
    } else {
        throw EngineError("the time field " + def.name + " takes no integer");
    }
}

void Field::SetAsTime(calc::TimeValue value) {
    auto& impl = *query_->impl_;
    const FieldDef& def = impl.Def(index_);
    if (isIntegerKind(def.kind)) {
        throw EngineError("the integer field " + def.name + " takes no time");
    }
    impl.SetValue(index_, valueFromText(def, calc::formatHHMMSS(value)));
}

void Field::Clear() {
    query_->impl_->SetValue(index_, Value{});
}

// ---------------------------------------------------------------------------------------------
// Param

std::int32_t Param::AsInteger() const {
    return integerFromValue(name_, value_);
}

void Param::SetAsInteger(std::int32_t value) {
    if (kind_ == FieldKind::Text) {
        value_ = std::to_string(value);
        return;
    }
    if (kind_ == FieldKind::Time) {
        throw EngineError("the time parameter " + name_ + " takes no integer");
    }
    checkRange(name_, kind_, value);
    value_ = static_cast<std::int64_t>(value);
}

void Param::SetAsString(std::string_view text) {
    FieldDef def{name_, kind_, 0};
    value_ = valueFromText(def, text);
}

// ---------------------------------------------------------------------------------------------
// Query

Query::Query(std::string name, std::string alias, std::string sql, bool requestLive)
    : impl_(
          std::make_unique<Impl>(std::move(name), std::move(alias), std::move(sql), requestLive)) {}

Query::~Query() = default;

const std::string& Query::Name() const {
    return impl_->name;
}
const std::string& Query::SQL() const {
    return impl_->sql;
}

void Query::DefineParam(const std::string& name, FieldKind kind) {
    auto it = std::find_if(impl_->params.begin(), impl_->params.end(),
                           [&](const Param& p) { return equalsIgnoreCase(p.Name(), name); });
    if (it == impl_->params.end()) {
        it = impl_->params.insert(impl_->params.end(), Param());
    }
    it->name_ = name;
    it->kind_ = kind;
    it->value_ = isIntegerKind(kind) ? Value(std::int64_t{0}) : Value(std::string());
}

Param& Query::ParamByName(std::string_view name) {
    for (Param& p : impl_->params) {
        if (equalsIgnoreCase(p.Name(), name)) {
            return p;
        }
    }
    throw EngineError(impl_->Describe("no parameter " + std::string(name)));
}

void Query::Open() {
    auto& impl = *impl_;
    if (impl.active) {
        return;
    }
    auto connection = Session::Default().Connect(impl.alias, false);
    const auto select = parseSelectStar(impl.sql);
    if (impl.live && !select) {
        throw EngineError(
            impl.Describe("a live query reads the rows of one table: SELECT * FROM <table>"));
    }
    // Nothing of the query changes until its rows are read.
    Impl::Opened opened =
        select ? impl.OpenRowsOfTable(*connection, *select) : impl.OpenResult(*connection);
    impl.fieldSet = std::move(opened.fields);
    impl.byRowid = opened.byRowid;
    impl.table = std::move(opened.table);
    impl.rowidColumn = opened.rowidColumn;
    impl.rowids = std::move(opened.rowids);
    impl.rows = std::move(opened.rows);
    impl.ForgetAll();
    impl.fetchOne = impl.fetchRange = nullptr;
    impl.connection = std::move(connection);
    impl.active = true;
    impl.state = DataSetState::Browse;
    impl.current = impl.Count() > 0 ? 0 : -1;
    impl.bof = true;
    impl.eof = impl.Count() == 0;
    impl.Notify(&QueryListener::StateChanged);
    impl.Notify(&QueryListener::DataSetChanged);
}

void Query::Close() {
    auto& impl = *impl_;
    if (!impl.active) {
        return;
    }
    impl.active = false;
    impl.state = DataSetState::Inactive;
    impl.rowids = RowidList();
    impl.rows.clear();
    impl.ForgetAll();
    impl.fetchOne = impl.fetchRange = nullptr;
    impl.connection.reset();
    impl.pending.clear();
    impl.modified.clear();
    impl.current = -1;
    impl.eof = impl.bof = true;
    impl.Notify(&QueryListener::StateChanged);
    impl.Notify(&QueryListener::DataSetChanged);
}

bool Query::Active() const {
    return impl_->active;
}
DataSetState Query::State() const {
    return impl_->state;
}

void Query::Insert() {
    auto& impl = *impl_;
    impl.RequireBrowse();
    impl.RequireLive();
    impl.rowBeforeInsert = impl.current;
    impl.insertAt = impl.current + 1;
    impl.pending.assign(impl.Defs().size(), Value{});
    impl.modified.assign(impl.Defs().size(), false);
    impl.state = DataSetState::Insert;
    impl.Notify(&QueryListener::StateChanged);
    impl.Notify(&QueryListener::RecordChanged);
}

void Query::Edit() {
    auto& impl = *impl_;
    impl.RequireActive();
    if (impl.Pending()) {
        return;
    }
    impl.RequireLive();
    if (impl.Count() == 0) {
        Insert();
        return;
    }
    impl.pending = impl.RowAt(impl.current);
    impl.modified.assign(impl.Defs().size(), false);
    impl.editRowid = impl.rowids[static_cast<std::size_t>(impl.current)];
    impl.state = DataSetState::Edit;
    impl.Notify(&QueryListener::StateChanged);
}

void Query::Post() {
    auto& impl = *impl_;
    impl.RequireActive();
    if (!impl.Pending()) {
        throw EngineError(impl.Describe("the query is not editing or inserting"));
    }
    const bool inserting = impl.state == DataSetState::Insert;
    std::shared_ptr<Connection> connection;
    std::int64_t rowid = 0;
    try {
        connection = Session::Default().Connect(impl.alias, true);
        rowid = inserting ? impl.WriteInsert(*connection) : impl.WriteUpdate(*connection);
    } catch (const EngineError& error) {
        // The row stays pending with its values: the caller may post it again or cancel it.
        if (OnPostError) {
            OnPostError(error);
        }
        throw;
    }
    if (connection != impl.connection) {
        impl.connection = std::move(connection);
        impl.fetchOne = impl.fetchRange = nullptr;
    }
    if (inserting) {
        impl.rowids = impl.rowids.WithRowidAt(static_cast<std::size_t>(impl.insertAt), rowid);
        impl.current = impl.insertAt;
    } else {
        if (rowid != impl.editRowid) {
            impl.rowids =
                impl.rowids.WithRowidReplaced(static_cast<std::size_t>(impl.current), rowid);
        }
        impl.Forget(impl.editRowid);
    }
    impl.Forget(rowid);
    impl.pending.clear();
    impl.modified.clear();
    impl.eof = impl.bof = false;
    impl.state = DataSetState::Browse;
    impl.Notify(&QueryListener::StateChanged);
    impl.Notify(inserting ? &QueryListener::DataSetChanged : &QueryListener::RecordChanged);
    if (AfterPost) {
        AfterPost();
    }
}

void Query::Cancel() {
    auto& impl = *impl_;
    if (!impl.Pending()) {
        return;
    }
    if (impl.state == DataSetState::Insert) {
        impl.current = impl.rowBeforeInsert;
    }
    impl.pending.clear();
    impl.modified.clear();
    impl.state = DataSetState::Browse;
    impl.Notify(&QueryListener::StateChanged);
    impl.Notify(&QueryListener::RecordChanged);
}

void Query::First() {
    auto& impl = *impl_;
    impl.RequireBrowse();
    impl.current = impl.Count() > 0 ? 0 : -1;
    impl.bof = true;
    impl.eof = impl.Count() == 0;
    impl.Notify(&QueryListener::RecordChanged);
}

void Query::Next() {
    auto& impl = *impl_;
    impl.RequireBrowse();
    if (impl.current + 1 < impl.Count()) {
        ++impl.current;
        impl.bof = impl.eof = false;
        impl.Notify(&QueryListener::RecordChanged);
    } else {
        impl.eof = true;
    }
}

void Query::Prior() {
    auto& impl = *impl_;
    impl.RequireBrowse();
    if (impl.current > 0) {
        --impl.current;
        impl.bof = impl.eof = false;
        impl.Notify(&QueryListener::RecordChanged);
    } else {
        impl.bof = true;
    }
}

void Query::Last() {
    auto& impl = *impl_;
    impl.RequireBrowse();
    impl.current = impl.Count() - 1;
    impl.bof = impl.eof = impl.Count() == 0;
    impl.Notify(&QueryListener::RecordChanged);
}

void Query::MoveTo(int row) {
    auto& impl = *impl_;
    impl.RequireBrowse();
    if (row < 0 || row >= impl.Count()) {
        throw EngineError(impl.Describe("no row number " + std::to_string(row)));
    }
    impl.current = row;
    impl.bof = impl.eof = false;
    impl.Notify(&QueryListener::RecordChanged);
}

bool Query::Eof() const {
    return impl_->eof;
}
bool Query::Bof() const {
    return impl_->bof;
}
bool Query::IsEmpty() const {
    return impl_->Count() == 0 && !impl_->Pending();
}
int Query::RecordCount() const {
    return impl_->active ? impl_->Count() : 0;
}

int Query::RecNo() const {
    if (impl_->state == DataSetState::Insert) {
        return impl_->insertAt;
    }
    return impl_->current;
}

int Query::FieldCount() const {
    return static_cast<int>(impl_->Defs().size());
}
const FieldDef& Query::FieldDefAt(int index) const {
    return impl_->Def(index);
}

int Query::FieldIndex(std::string_view name) const {
    if (!impl_->fieldSet) {
        return -1;
    }
    const auto& byName = impl_->fieldSet->byName;
    const auto it = byName.find(lowerAscii(name));
    return it == byName.end() ? -1 : it->second;
}

Field Query::FieldByName(std::string_view name) {
    const int index = FieldIndex(name);
    if (index < 0) {
        throw EngineError(impl_->Describe("field not found: " + std::string(name)));
    }
    return Field(this, index);
}

Field Query::FieldAt(int index) {
    impl_->Def(index);
    return Field(this, index);
}

Value Query::ValueAt(int row, int field) const {
    auto& impl = *impl_;
    impl.Def(field);
    if (!impl.active || row < 0 || row >= impl.Count()) {
        throw EngineError(impl.Describe("no row number " + std::to_string(row)));
    }
    return impl.RowAt(row)[static_cast<std::size_t>(field)];
}

int Query::ExecSQL() {
    auto& impl = *impl_;
    auto connection = Session::Default().Connect(impl.alias, true);
    Statement statement(*connection, impl.sql);
    impl.BindParams(statement);
    Transaction transaction(*connection);
    int changed = 0;
    {
        StatementReset reset(statement);
        if (statement.Step()) {
            throw EngineError(impl.Describe("the statement returns rows: open it instead"));
        }
        changed = connection->Changes();
    }
    transaction.Commit();
    return changed;
}

void Query::AddListener(QueryListener* listener) {
    auto& l = impl_->listeners;
    if (std::find(l.begin(), l.end(), listener) == l.end()) {
        l.push_back(listener);
    }
}

void Query::RemoveListener(QueryListener* listener) {
    auto& l = impl_->listeners;
    l.erase(std::remove(l.begin(), l.end(), listener), l.end());
}

void Query::DisableControls() {
    ++impl_->controlsDisabled;
}

void Query::EnableControls() {
    auto& impl = *impl_;
    if (impl.controlsDisabled == 0 || --impl.controlsDisabled > 0 || !impl.changedWhileDisabled) {
        return;
    }
    impl.changedWhileDisabled = false;
    impl.Notify(&QueryListener::StateChanged);
    impl.Notify(&QueryListener::DataSetChanged);
}

}  // namespace data
