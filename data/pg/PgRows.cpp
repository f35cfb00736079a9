#include "data/pg/PgRows.h"

#include <algorithm>
#include <optional>

#include "data/EngineError.h"
#include "data/ResultRows.h"
#include "data/sqlite/SqlText.h"
#include "data/pg/PgDatabase.h"
#include "data/pg/PgError.h"
#include "data/pg/PgTransaction.h"
#include "data/pg/ResultNames.h"
#include "data/pg/ServerSchema.h"

namespace data::pg {

namespace {

std::string placeholder(std::size_t number) {
    return "$" + std::to_string(number);
}

// A list of identities as the text of a server array: {1,2,3}, or {"(0,1)","(0,2)"}.
std::string arrayLiteral(const std::vector<std::string>& ids) {
    std::string text = "{";
    for (const std::string& id : ids) {
        text += (text.size() > 1 ? ",\"" : "\"") + id + "\"";
    }
    return text + "}";
}

// Whether the query asks for every row of a table with a key, in the key's order: its keys are
// then the ones the connection keeps.
bool everyRowByKey(const ServerTable& table, std::string_view rest) {
    if (table.keyColumn < 0) {
        return false;
    }
    const std::string& key = table.fields->defs[static_cast<std::size_t>(table.keyColumn)].name;
    // "rowid" and its like are no column on a server: that query keeps the server's answer.
    return ordersByRowid(rest, key) && !ordersByRowid(rest, "");
}

}  // namespace

std::unique_ptr<PgRows> PgRows::Open(std::shared_ptr<PgDatabase> database, const SelectStar& select,
                                     const QueryText& query, Rows* reuse) {
    const ServerTable& table = database->Table(select.table);
    std::unique_ptr<PgRows> rows(new PgRows(database, table));
    if (everyRowByKey(table, select.rest)) {
        rows->keys_ = database->Keys().Current(database->Server(), table);
    } else {
        // The identity as the table's own column (no cast, no other name), so that the query's
        // ORDER BY sorts by the column's values, never by a text made of them.
        std::string idsSql = "SELECT " + rows->IdColumn() + " FROM " + table.identifier;
        if (!select.rest.empty()) {
            idsSql += " " + select.rest;
        }
        const BoundSql bound = bindServerParams(idsSql, query);
        const PgResult ids = database->Server().Exec(bound.sql, bound.params);
        KeyList::Builder keys;
        for (int row = 0; row < ids.Rows(); ++row) {
            if (table.keyColumn < 0) {
                rows->places_.emplace_back(ids.Text(row, 0));
            } else {
                keys.Add(serverKey(ids.Text(row, 0)));
            }
        }
        rows->keys_ = keys.Build();
    }
    if (auto* previous = dynamic_cast<PgRows*>(reuse)) {
        rows->cache_ = std::move(previous->cache_);
        rows->cache_.clear();
    }
    return rows;
}

PgRows::PgRows(std::shared_ptr<PgDatabase> database, const ServerTable& table)
    : database_(std::move(database)), table_(&table), missing_(table.fields->defs.size()) {}

std::string PgRows::IdAt(int position) const {
    const auto at = static_cast<std::size_t>(position);
    return table_->keyColumn >= 0 ? std::to_string(keys_[at]) : places_[at];
}

void PgRows::InsertId(int position, std::string_view id) {
    if (table_->keyColumn >= 0) {
        keys_ = keys_.WithKeyAt(static_cast<std::size_t>(position), serverKey(id));
    } else {
        places_.insert(places_.begin() + position, std::string(id));
    }
}

const std::shared_ptr<const FieldSet>& PgRows::Fields() const {
    return table_->fields;
}

std::string PgRows::IdColumn() const {
    return table_->keyColumn >= 0 ? table_->columns[static_cast<std::size_t>(table_->keyColumn)]
                                  : std::string("ctid");
}

std::string PgRows::IdArrayType() const {
    return table_->keyColumn >= 0 ? "bigint[]" : "tid[]";
}

const Row& PgRows::At(int position) {
    const std::string id = IdAt(position);
    auto found = cache_.find(id);
    if (found == cache_.end()) {
        Fetch(position);
        found = cache_.find(id);
    }
    return found == cache_.end() ? missing_ : found->second;
}

// Rows are mostly read one after the other (the printout, a scrolling grid): the rows after the
// one asked for, not read yet, come with it in one statement.
void PgRows::Fetch(int position) {
    if (cache_.size() + kFetchedTogether > kCachedRows) {
        cache_.clear();
    }
    std::vector<std::string> wanted;
    for (int p = position; p < Count() && static_cast<int>(wanted.size()) < kFetchedTogether; ++p) {
        std::string id = IdAt(p);
        if (p == position || !cache_.contains(id)) {
            wanted.push_back(std::move(id));
        }
    }
    // Prepared once: the columns by name rather than *, so that a column another computer
    // adds to the table changes nothing this statement returns.
    const std::string id = IdColumn();
    std::string columns;
    for (const std::string& column : table_->columns) {
        columns += ", " + column;
    }
    const PgResult result =
        database_->Server().ExecCached("SELECT " + id + columns + " FROM " + table_->identifier +
                                           " WHERE " + id + " = ANY($1::" + IdArrayType() + ")",
                                       {arrayLiteral(wanted)});
    for (int row = 0; row < result.Rows(); ++row) {
        cache_[std::string(result.Text(row, 0))] = ValuesOf(result, row);
    }
}

Row PgRows::ValuesOf(const PgResult& result, int row) const {
    const auto& defs = table_->fields->defs;
    Row values(defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i) {
        values[i] = programValue(result, row, static_cast<int>(i) + 1, defs[i].kind);
    }
    return values;
}

void PgRows::Insert(int position, const Row& values, const AlongsideWrites& alongside) {
    const auto& columns = table_->columns;
    std::string names;
    std::string slots;
    PgParams params;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        names += (i ? ", " : "") + columns[i];
        params.push_back(serverParam(values[i]));
        std::string slot = placeholder(i + 1);
        // A card without a number takes the next one, as the file's key would.
        if (static_cast<int>(i) == table_->keyColumn) {
            slot = "COALESCE(" + slot + "::integer, (SELECT COALESCE(MAX(" + columns[i] +
                   "), 0) + 1 FROM " + table_->identifier + "))";
        }
        slots += (i ? ", " : "") + slot;
    }
    // With the number the table's change counter gave this statement, when it has one.
    std::string returning = IdColumn();
    if (table_->countsChanges) {
        params.push_back(kVersionSetting + table_->relation);
        returning += ", pg_catalog.current_setting(" + placeholder(params.size()) + ", true)";
    }
    std::string id;
    std::optional<std::int64_t> version;
    PgConnection& server = database_->Server();
    const bool alone = !server.InTransaction();  // a transaction of its own
    if (table_->keyColumn < 0) {
        id = InsertTheRecord(names, slots, params, alongside);
        cache_.erase(id);
        InsertId(position, id);
        return;
    }
    // One statement: the server writes the whole row or nothing, in a transaction of its own;
    // with writes alongside, the row and they in one transaction.
    std::optional<PgTransaction> own;
    if (alongside && alone) {
        own.emplace(server);
    }
    try {
        const PgResult written =
            server.ExecCached("INSERT INTO " + table_->identifier + " (" + names + ") VALUES (" +
                                  slots + ") RETURNING " + returning,
                              params);
        id = std::string(written.Text(0, 0));
        if (table_->countsChanges && alone && !written.IsNull(0, 1)) {
            version = serverNumber(written.Text(0, 1));
        }
        if (alongside) {
            alongside();
        }
        if (own) {
            own->Commit();
        }
    } catch (const PgError& e) {
        // The failed transaction is undone first: what follows reads outside it. A row found
        // stored by an earlier try that broke off came with its writes alongside, committed in
        // the same transaction.
        own.reset();
        id = InsertedBefore(e, values);
        if (id.empty()) {
            throw;
        }
    }
    inDoubt_.reset();
    cache_.erase(id);
    InsertId(position, id);
    if (table_->keyColumn >= 0) {
        const std::int64_t key = serverKey(id);
        database_->Keys().Written(*table_, version, {&key, 1}, {});
    }
}

// The company table has no key: its one record is known by its place. A new row goes in only while
// the table holds no row but those this query read, checked under a lock that every other
// writer of the table waits for (at most the lock wait), so that two computers that both found
// the table empty cannot each add the record: the second is refused as a changed row is.
std::string PgRows::InsertTheRecord(const std::string& names, const std::string& slots,
                                    const PgParams& params, const AlongsideWrites& alongside) {
    PgConnection& server = database_->Server();
    std::optional<PgTransaction> own;
    if (!server.InTransaction()) {
        own.emplace(server);
    }
    server.Exec("LOCK TABLE " + table_->identifier + " IN SHARE ROW EXCLUSIVE MODE");
    const PgResult others =
        server.Exec("SELECT count(*) FROM " + table_->identifier + " WHERE ctid <> ALL($1::tid[])",
                    {arrayLiteral(places_)});
    if (others.Text(0, 0) != "0") {
        throw EngineError("the table " + table_->name +
                              " holds a row that was not read: another computer stored it "
                              "meanwhile; open the table again",
                          0, EngineError::Cause::ChangedMeanwhile);
    }
    const PgResult written = server.Exec("INSERT INTO " + table_->identifier + " (" + names +
                                             ") VALUES (" + slots + ") RETURNING ctid",
                                         params);
    std::string id(written.Text(0, 0));
    if (alongside) {
        alongside();
    }
    if (own) {
        own->Commit();
    }
    return id;
}

// A connection lost during an insert leaves unknown whether the server stored the row before it
// broke. The row is then kept as in doubt; when the next insert of the same values finds its
// key taken by a row with exactly those values, that row is this one, stored by the first try,
// and the insert succeeded: the card is not stored again under the next free number. Returns
// the row's identity then, else "".
std::string PgRows::InsertedBefore(const PgError& failure, const Row& values) {
    if (table_->keyColumn < 0) {
        return {};
    }
    if (failure.Failure() == PgFailure::ConnectionLost) {
        inDoubt_ = values;
        return {};
    }
    const Value& key = values[static_cast<std::size_t>(table_->keyColumn)];
    if (failure.Failure() != PgFailure::KeyTaken || !inDoubt_ || *inDoubt_ != values ||
        isNull(key)) {
        return {};
    }
    const std::string id = *serverParam(key);
    const PgResult stored =
        database_->Server().Exec("SELECT " + IdColumn() + ", * FROM " + table_->identifier +
                                     " WHERE " + IdColumn() + " = $1::bigint",
                                 {id});
    return stored.Rows() == 1 && ValuesOf(stored, 0) == values ? id : std::string();
}

void PgRows::Update(int position, const Row& values, const std::vector<bool>& changed,
                    const Row& /*read*/) {
    const auto& columns = table_->columns;
    std::string assignments;
    PgParams params;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (changed[i]) {
            params.push_back(serverParam(values[i]));
            assignments +=
                (assignments.empty() ? "" : ", ") + columns[i] + " = " + placeholder(params.size());
        }
    }
    if (params.empty()) {
        return;
    }
    const std::string id = IdAt(position);
    params.push_back(id);
    const std::string idColumn = IdColumn();
    const std::string idType = table_->keyColumn >= 0 ? "bigint" : "tid";
    PgConnection& server = database_->Server();
    const PgResult written = server.Exec(
        "UPDATE " + table_->identifier + " SET " + assignments + " WHERE " + idColumn + " = " +
            placeholder(params.size()) + "::" + idType + " RETURNING " + idColumn,
        params);
    if (written.Rows() != 1) {
        throw EngineError("the row is no longer in the table " + table_->name +
                              " as it was read: another computer changed or deleted it; open "
                              "the table again",
                          0,
                          table_->keyColumn < 0 ? EngineError::Cause::ChangedMeanwhile
                                                : EngineError::Cause::Engine);
    }
    cache_.erase(id);
    const std::string moved(written.Text(0, 0));
    cache_.erase(moved);
    const auto at = static_cast<std::size_t>(position);
    if (table_->keyColumn >= 0) {
        keys_ = keys_.WithKeyReplaced(at, serverKey(moved));
    } else {
        places_[at] = moved;
    }
}

void PgRows::Release() noexcept {
    keys_ = KeyList();
    places_.clear();
    cache_.clear();
}

std::unique_ptr<Rows> openServerResult(PgDatabase& database, const QueryText& query) {
    const BoundSql bound = bindServerParams(query.sql, query);
    PgConnection& server = database.Server();
    // Read-only: a statement that would change the tables is refused by the server.
    PgTransaction transaction(server, PgTransaction::Mode::ReadOnly);
    const PgResult result = server.Exec(bound.sql, bound.params);
    transaction.Commit();
    if (!result.ReturnsRows()) {
        throw EngineError(query.Describe("the statement returns no rows: run it with ExecSQL"));
    }
    std::vector<std::string> serverNames;
    for (int c = 0; c < result.Columns(); ++c) {
        serverNames.push_back(result.ColumnName(c));
    }
    const std::vector<std::string> names = programColumnNames(query.sql, serverNames);
    std::vector<FieldDef> defs;
    for (int c = 0; c < result.Columns(); ++c) {
        FieldDef def = fieldDefOfType(result.Type(c), result.Modifier(c));
        def.name = names[static_cast<std::size_t>(c)];
        defs.push_back(std::move(def));
    }
    std::vector<Row> rows(static_cast<std::size_t>(result.Rows()));
    for (int r = 0; r < result.Rows(); ++r) {
        Row& row = rows[static_cast<std::size_t>(r)];
        row.reserve(defs.size());
        for (int c = 0; c < result.Columns(); ++c) {
            row.push_back(programValue(result, r, c, defs[static_cast<std::size_t>(c)].kind));
        }
    }
    return ResultRows::Of(std::make_shared<const FieldSet>(std::move(defs)), std::move(rows),
                          query.name);
}

namespace {

// A statement read through a cursor of its own, a batch of rows at a time, inside one
// read-only transaction: the rows are those of one state of the tables.
class PgRowStream final : public RowStream {
  public:
    static constexpr int kBatch = 1000;

    PgRowStream(PgDatabase& database, const QueryText& query)
        : server_(database.Server()),
          transaction_(std::make_unique<PgTransaction>(server_, PgTransaction::Mode::ReadOnly)) {
        const BoundSql bound = bindServerParams(query.sql, query);
        server_.Exec("DECLARE dalvek_leitura NO SCROLL CURSOR FOR " + bound.sql, bound.params);
        Fetch();
        std::vector<std::string> serverNames;
        for (int c = 0; c < batch_->Columns(); ++c) {
            serverNames.push_back(batch_->ColumnName(c));
        }
        const std::vector<std::string> names = programColumnNames(query.sql, serverNames);
        std::vector<FieldDef> defs;
        for (int c = 0; c < batch_->Columns(); ++c) {
            FieldDef def = fieldDefOfType(batch_->Type(c), batch_->Modifier(c));
            def.name = names[static_cast<std::size_t>(c)];
            defs.push_back(std::move(def));
        }
        row_.resize(defs.size());
        fields_ = std::make_shared<const FieldSet>(std::move(defs));
    }

    const std::shared_ptr<const FieldSet>& Fields() const override { return fields_; }

    const Row* Next() override {
        if (!transaction_) {
            return nullptr;
        }
        try {
            if (next_ == batch_->Rows() && batch_->Rows() == kBatch) {
                Fetch();
            }
            if (next_ == batch_->Rows()) {
                server_.Exec("CLOSE dalvek_leitura");
                transaction_->Commit();
                transaction_.reset();
                return nullptr;
            }
        } catch (...) {
            transaction_.reset();  // rolled back: the cursor goes with it
            throw;
        }
        for (std::size_t c = 0; c < row_.size(); ++c) {
            row_[c] = programValue(*batch_, next_, static_cast<int>(c), fields_->defs[c].kind);
        }
        ++next_;
        return &row_;
    }

  private:
    void Fetch() {
        batch_.emplace(
            server_.Exec("FETCH FORWARD " + std::to_string(kBatch) + " FROM dalvek_leitura"));
        next_ = 0;
    }

    PgConnection& server_;
    std::unique_ptr<PgTransaction> transaction_;  // ended after the last row
    std::optional<PgResult> batch_;
    int next_ = 0;
    std::shared_ptr<const FieldSet> fields_;
    Row row_;
};

}  // namespace

std::unique_ptr<RowStream> openServerStream(PgDatabase& database, const QueryText& query) {
    return std::make_unique<PgRowStream>(database, query);
}

}  // namespace data::pg
