#include "data/sqlite/RowidRows.h"

#include <algorithm>
#include <optional>

#include "data/sqlite/Connection.h"
#include "data/EngineError.h"
#include "data/sqlite/SqlText.h"
#include "data/sqlite/SqliteDatabase.h"
#include "data/sqlite/Statement.h"
#include "data/sqlite/TableWriter.h"
#include "data/sqlite/Transaction.h"

namespace data {

namespace {

// Whether the clauses ask for every row of the table in rowid order: the connection then
// keeps the list of rowids up to date, and opening again finds it ready.
bool wholeTableInRowidOrder(const TableColumns& columns, const SelectStar& select) {
    if (columns.rowidColumn < 0) {
        return ordersByRowid(select.rest, "");
    }
    return ordersByRowid(select.rest,
                         columns.fields->defs[static_cast<std::size_t>(columns.rowidColumn)].name);
}

std::int64_t integerOf(Statement& statement) {
    StatementReset reset(statement);
    if (!statement.Step()) {
        return 0;
    }
    const Value v = statement.ColumnValue(0);
    return std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v) : 0;
}

// Every rowid of a table, ascending, inside one read of the database: when the count of the
// rows is the distance between the lowest and the highest rowid, they are that range (SQLite
// counts from the narrowest index, so a table with an index on its key counts a few pages of
// it); else each rowid is read, in one pass over that index when there is one. The two ends are
// looked up in the table itself, from its root page down, so a table whose pages cannot be read
// is found at once, as a whole pass over it would find it.
KeyList everyRowid(Connection& c, const std::string& table) {
    const std::string from = " FROM " + quoteIdentifier(table);
    const std::int64_t count = integerOf(c.Cached("SELECT count(*)" + from));
    const std::int64_t lowest = integerOf(c.Cached("SELECT min(rowid)" + from + " NOT INDEXED"));
    const std::int64_t highest = integerOf(c.Cached("SELECT max(rowid)" + from + " NOT INDEXED"));
    if (count == 0) {
        return KeyList();
    }
    if (highest - lowest + 1 == count) {
        return KeyList::Range(lowest, count);
    }
    Statement& all = c.Cached("SELECT rowid" + from + " ORDER BY rowid");
    StatementReset reset(all);
    KeyList::Builder rowids;
    while (all.Step()) {
        rowids.Add(all.ColumnInt64(0));
    }
    return rowids.Build();
}

}  // namespace

std::unique_ptr<RowidRows> RowidRows::Open(std::shared_ptr<SqliteDatabase> database,
                                           std::shared_ptr<Connection> connection,
                                           const SelectStar& select, const QueryText& query,
                                           Rows* reuse) {
    Connection& c = *connection;
    const TableColumns* columns = c.KnownColumns(select.table);
    std::optional<KeyList> found;
    if (columns && wholeTableInRowidOrder(*columns, select)) {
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
        // The rowids and the state they are stamped with come from one read of the database.
        ReadTransaction read(c);
        if (wholeTableInRowidOrder(*columns, select)) {
            RowSnapshot snapshot{lowerAscii(columns->name), everyRowid(c, columns->name),
                                 c.DataVersion(), c.TotalChanges()};
            found = snapshot.rowids;
            c.StoreSnapshot(std::move(snapshot));
        } else {
            bindParams(ids, query);
            StatementReset reset(ids);
            KeyList::Builder rowids;
            while (ids.Step()) {
                rowids.Add(ids.ColumnInt64(0));
            }
            found = rowids.Build();
        }
    }
    std::unique_ptr<RowidRows> rows(
        new RowidRows(std::move(database), std::move(connection), *columns, std::move(*found)));
    if (auto* previous = dynamic_cast<RowidRows*>(reuse)) {
        rows->cache_ = std::move(previous->cache_);
        rows->ForgetAll();
    }
    return rows;
}

RowidRows::RowidRows(std::shared_ptr<SqliteDatabase> database,
                     std::shared_ptr<Connection> connection, const TableColumns& columns,
                     KeyList rowids)
    : database_(std::move(database)),
      connection_(std::move(connection)),
      fields_(columns.fields),
      table_(columns.name),
      writer_(database_->WriterFor(columns)),
      rowids_(std::move(rowids)) {
    database_->Enlist(this);
}

RowidRows::~RowidRows() {
    if (database_) {
        database_->Discharge(this);
    }
}

const Row& RowidRows::At(int position) {
    if (cache_.empty()) {
        cache_.resize(kCachedRows);
    }
    CachedRow& slot = SlotOf(position);
    if (!slot.filled || slot.rowid != RowidAt(position)) {
        FetchAround(position);
    }
    return slot.values;
}

RowidRows::CachedRow& RowidRows::SlotOf(int position) {
    return cache_[static_cast<std::uint64_t>(RowidAt(position)) % kCachedRows];
}

bool RowidRows::IsCached(int position) {
    const CachedRow& slot = SlotOf(position);
    return slot.filled && slot.rowid == RowidAt(position);
}

// Rows are mostly read one after the other (the printout, a scrolling grid), so the rows next
// to the one asked for, in the direction of travel, are read with it in one read of the
// database: in one pass over a range of rowids when they ascend closely (rows ordered by their
// key, few deleted), else one by one, so that a pass never walks over many rows the query does
// not hold.
void RowidRows::FetchAround(int position) {
    int first = position;
    int last = std::min(position + kFetchedTogether, Count()) - 1;
    if (position + 1 < Count() && IsCached(position + 1)) {
        first = std::max(0, position - kFetchedTogether + 1);
        last = position;
    }
    if (!connection_) {
        MoveTo(database_->ForReading());
    }
    bool inOnePass = RowidAt(last) - RowidAt(first) < 4 * kFetchedTogether;
    for (int p = first; p < last && inOnePass; ++p) {
        inOnePass = RowidAt(p) < RowidAt(p + 1);
    }
    ReadTransaction read(*connection_);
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

// Fills a row's slot with the statement's columns from `offset` on, or with null when there is
// no statement (the row is no longer in the table).
void RowidRows::Fill(int position, const Statement* from, int offset) {
    CachedRow& slot = SlotOf(position);
    const std::size_t fields = fields_->defs.size();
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
void RowidRows::FetchOne(int position) {
    if (fetchOne_ == nullptr) {
        fetchOne_ =
            &connection_->Cached("SELECT * FROM " + quoteIdentifier(table_) + " WHERE rowid = ?1");
    }
    StatementReset reset(*fetchOne_);
    fetchOne_->Bind(1, RowidAt(position));
    Fill(position, fetchOne_->Step() ? fetchOne_ : nullptr, 0);
}

// Positions first..last, whose rowids ascend. Rows added since the query opened are passed
// over; rows removed since read as null.
void RowidRows::FetchRange(int first, int last) {
    if (fetchRange_ == nullptr) {
        fetchRange_ = &connection_->Cached("SELECT rowid, * FROM " + quoteIdentifier(table_) +
                                           " WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid");
    }
    StatementReset reset(*fetchRange_);
    fetchRange_->Bind(1, RowidAt(first));
    fetchRange_->Bind(2, RowidAt(last));
    int p = first;
    while (p <= last && fetchRange_->Step()) {
        const std::int64_t rowid = fetchRange_->ColumnInt64(0);
        for (; p <= last && RowidAt(p) < rowid; ++p) {
            Fill(p, nullptr, 0);
        }
        if (p <= last && RowidAt(p) == rowid) {
            Fill(p++, fetchRange_, 1);
        }
    }
    for (; p <= last; ++p) {
        Fill(p, nullptr, 0);
    }
}

// Empties the cache, keeping its memory for the rows read after the next opening.
void RowidRows::ForgetAll() {
    for (CachedRow& slot : cache_) {
        slot.filled = false;
    }
}

void RowidRows::Forget(std::int64_t rowid) {
    if (!cache_.empty()) {
        CachedRow& slot = cache_[static_cast<std::uint64_t>(rowid) % kCachedRows];
        if (slot.rowid == rowid) {
            slot.filled = false;
        }
    }
}

void RowidRows::MoveTo(std::shared_ptr<Connection> c) {
    if (c != connection_) {
        connection_ = std::move(c);
        fetchOne_ = fetchRange_ = nullptr;
    }
}

void RowidRows::Insert(int position, const Row& values, const AlongsideWrites& alongside) {
    std::shared_ptr<Connection> c = database_->ForWriting();
    const std::int64_t rowid = writer_->Insert(*c, values, rowids_, alongside);
    MoveTo(std::move(c));
    rowids_ = rowids_.WithKeyAt(static_cast<std::size_t>(position), rowid);
    Forget(rowid);
}

void RowidRows::Update(int position, const Row& values, const std::vector<bool>& changed) {
    std::shared_ptr<Connection> c = database_->ForWriting();
    const std::int64_t before = RowidAt(position);
    const std::int64_t rowid = writer_->Update(*c, before, values, changed);
    MoveTo(std::move(c));
    if (rowid != before) {
        rowids_ = rowids_.WithKeyReplaced(static_cast<std::size_t>(position), rowid);
    }
    Forget(before);
    Forget(rowid);
}

void RowidRows::Release() noexcept {
    rowids_ = KeyList();
    ForgetAll();
    fetchOne_ = fetchRange_ = nullptr;
    connection_.reset();
    if (database_) {
        database_->Discharge(this);
    }
    database_.reset();
}

}  // namespace data
