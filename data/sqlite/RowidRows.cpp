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

// The one integer a statement gives; nothing for null or no row.
std::optional<std::int64_t> integerOf(Statement& statement) {
    StatementReset reset(statement);
    if (!statement.Step()) {
        return std::nullopt;
    }
    const Value v = statement.ColumnValue(0);
    return std::holds_alternative<std::int64_t>(v) ? std::optional(std::get<std::int64_t>(v))
                                                   : std::nullopt;
}

// The lowest and highest rowid of a table, nothing when it is empty: looked up in the table
// itself, from its root page down, so a table whose pages cannot be read is found at once.
std::optional<std::pair<std::int64_t, std::int64_t>> keyEnds(Connection& c,
                                                             const std::string& table) {
    const std::string from = " FROM " + quoteIdentifier(table) + " NOT INDEXED";
    const auto lowest = integerOf(c.Cached("SELECT min(rowid)" + from));
    const auto highest = integerOf(c.Cached("SELECT max(rowid)" + from));
    if (!lowest || !highest) {
        return std::nullopt;
    }
    return std::pair(*lowest, *highest);
}

// Every rowid of a table whose two ends are known, ascending, inside one read of the database:
// when the count of the rows is the distance between the lowest and the highest rowid, they are
// that range (SQLite counts from the narrowest index, so a table with an index on its key
// counts the pages of it, never of the table); else each rowid is read, in one pass over that
// index when there is one.
KeyList everyRowid(Connection& c, const std::string& table, std::int64_t lowest,
                   std::int64_t highest) {
    const std::string from = " FROM " + quoteIdentifier(table);
    const std::int64_t count = integerOf(c.Cached("SELECT count(*)" + from)).value_or(0);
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

// Every rowid of a table whose ends were read in the read under way, kept as the connection's
// snapshot of it.
KeyList snapshotOf(Connection& c, const std::string& table,
                   const std::optional<std::pair<std::int64_t, std::int64_t>>& ends) {
    RowSnapshot snapshot{lowerAscii(table),
                         ends ? everyRowid(c, table, ends->first, ends->second) : KeyList(),
                         c.DataVersion(), c.TotalChanges()};
    KeyList keys = snapshot.rowids;
    c.StoreSnapshot(std::move(snapshot));
    return keys;
}

// Whole tables of fewer keys are counted when they open (a few pages of their index); larger
// ones hold a read of their own and count their keys when first needed.
constexpr std::int64_t kKeysReadAtOnce = 20000;
// The held read passes once over the key's index: it keeps few pages.
constexpr const char* kHolderCacheSize = "PRAGMA cache_size = -256";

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
    bool large = false;
    bool snapshotTaken = false;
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
            const auto ends = keyEnds(c, columns->name);
            large = !query.countedAtOnce && ends && ends->second - ends->first >= kKeysReadAtOnce;
            if (!large) {
                found = snapshotOf(c, columns->name, ends);
                snapshotTaken = true;
            }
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
    if (large) {
        std::unique_ptr<RowidRows> rows(new RowidRows(database, connection, *columns, KeyList()));
        rows->TakeCacheOf(reuse);
        if (rows->HoldTheTable(connection)) {
            return rows;
        }
        // Without a read of its own, the keys are read now, as they are.
        std::optional<KeyList> keys = c.FindSnapshot(columns->name);
        if (!keys) {
            ReadTransaction read(c);
            keys = snapshotOf(c, columns->name, keyEnds(c, columns->name));
            database->SnapshotTaken();
        }
        rows->rowids_ = std::move(*keys);
        return rows;
    }
    if (snapshotTaken) {
        database->SnapshotTaken();
    }
    std::unique_ptr<RowidRows> rows(
        new RowidRows(std::move(database), std::move(connection), *columns, std::move(*found)));
    rows->TakeCacheOf(reuse);
    return rows;
}

// A read of the table's own, begun now on a connection of its own and held until the keys are
// read: they are then read as the table stood at this moment. The reading connection's state
// is kept when nothing was committed while the read began, so that a snapshot of the same state
// taken later through it (the card list opened meanwhile) serves instead. False when no such
// read can be had (the keys are to be read now).
bool RowidRows::HoldTheTable(const std::shared_ptr<Connection>& reading) {
    try {
        const std::int64_t versionBefore = reading->DataVersion();
        auto holder = Connection::OpenReadOnly(reading->File());
        // Outside the write-ahead log a held read would keep every write out of the file.
        Statement& mode = holder->Cached("PRAGMA journal_mode");
        {
            StatementReset reset(mode);
            const Value journal = mode.Step() ? mode.ColumnValue(0) : Value{};
            if (!std::holds_alternative<std::string>(journal) ||
                !equalsIgnoreCase(std::get<std::string>(journal), "wal")) {
                return false;
            }
        }
        holder->Exec(kHolderCacheSize);
        holder->Exec("BEGIN");
        const auto ends = keyEnds(*holder, table_);
        const std::int64_t versionAfter = reading->DataVersion();
        if (!ends) {
            return false;  // emptied meanwhile: read now
        }
        Unread unread{ends->first, ends->second, std::move(holder), reading, std::nullopt};
        if (versionBefore == versionAfter) {
            unread.state = std::pair(versionAfter, reading->TotalChanges());
        }
        unread_ = std::move(unread);
        return true;
    } catch (const EngineError&) {
        return false;
    }
}

void RowidRows::TakeCacheOf(Rows* previous) {
    if (auto* before = dynamic_cast<RowidRows*>(previous)) {
        cache_ = std::move(before->cache_);
        ForgetAll();
    }
}

// The keys of a held table: the reading connection's snapshot of the table when the database
// is still as it was when the read began, else read through the held read.
const KeyList& RowidRows::Keys() const {
    if (unread_) {
        if (!AdoptSnapshot()) {
            rowids_ = everyRowid(*unread_->holder, table_, unread_->lowest, unread_->highest);
            // Read as the reading connection still sees the table: its snapshot from now on.
            const std::shared_ptr<Connection> c = unread_->reading.lock();
            if (c && unread_->state && c->DataVersion() == unread_->state->first &&
                c->TotalChanges() == unread_->state->second) {
                c->StoreSnapshot(
                    {lowerAscii(table_), rowids_, unread_->state->first, unread_->state->second});
                unread_.reset();
                database_->SnapshotTaken();
                return rowids_;
            }
        }
        unread_.reset();  // the held read ends with its connection
    }
    return rowids_;
}

bool RowidRows::AdoptSnapshot() const {
    const std::shared_ptr<Connection> c = unread_->reading.lock();
    if (!unread_->state || !c || c->DataVersion() != unread_->state->first ||
        c->TotalChanges() != unread_->state->second) {
        return false;
    }
    std::optional<KeyList> snapshot = c->FindSnapshot(table_);
    if (!snapshot) {
        return false;
    }
    rowids_ = std::move(*snapshot);
    return true;
}

void RowidRows::SnapshotTaken() noexcept {
    try {
        if (unread_ && AdoptSnapshot()) {
            unread_.reset();
        }
    } catch (const std::exception&) {
        // Read through the held read when needed.
    }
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
    Keys();  // as they were before the write
    std::shared_ptr<Connection> c = database_->ForWriting();
    const std::int64_t rowid = writer_->Insert(*c, values, rowids_, alongside);
    MoveTo(std::move(c));
    rowids_ = rowids_.WithKeyAt(static_cast<std::size_t>(position), rowid);
    Forget(rowid);
}

void RowidRows::Update(int position, const Row& values, const std::vector<bool>& changed,
                       const Row& read) {
    Keys();
    std::shared_ptr<Connection> c = database_->ForWriting();
    const std::int64_t before = RowidAt(position);
    const std::int64_t rowid = writer_->Update(*c, before, values, changed, read);
    MoveTo(std::move(c));
    if (rowid != before) {
        rowids_ = rowids_.WithKeyReplaced(static_cast<std::size_t>(position), rowid);
    }
    Forget(before);
    Forget(rowid);
}

void RowidRows::Release() noexcept {
    rowids_ = KeyList();
    unread_.reset();
    ForgetAll();
    fetchOne_ = fetchRange_ = nullptr;
    connection_.reset();
    if (database_) {
        database_->Discharge(this);
    }
    database_.reset();
}

}  // namespace data
