#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/Database.h"
#include "data/KeyList.h"
#include "data/Rows.h"

namespace data {

class Connection;
class SqliteDatabase;
class Statement;
class TableWriter;
struct SelectStar;
struct TableColumns;

// The rows of a query of the form SELECT * FROM <table> [WHERE ...] [ORDER BY ...]: the rowids
// of its rows, in the query's order, are taken when it opens, and a row's values are read when
// they are first needed, into a small cache of a bounded number of rows. A query of every row in
// rowid order finds them in the connection's snapshot of the table when the table is as it was;
// else they come from the count of the table's keys and the two ends of the key when the keys
// have no gap (the pages of the key's index, never the table's), and from one pass over the key
// otherwise. A large table (tens of thousands of keys) is not counted when it opens, unless it
// is to be counted at once (QueryText::countedAtOnce): the
// opening begins a read of its own, on a connection of its own, and its keys are counted in
// that read when first needed (counted, written, moved past the first row), so they are those
// of the table as it stood at the opening, whatever was written since; when a snapshot of the
// same state of the database is taken meanwhile (another query over the table opened), it
// serves instead and the read ends. Opening a table of a million cards costs the same as one of
// a hundred. While such a read is held, SQLite folds the write-ahead log back into the file only
// up to it; the window's card query lets go of its read when the card list first opens on the
// same state, else at its first new card. A row deleted elsewhere meanwhile reads as null. New and changed rows are written
// through the table's writer.
class RowidRows final : public Rows {
public:
    // Throws EngineError with SQLite's text (a missing table, an SQL error) or for a parameter
    // that was not declared. `reuse`, when it is rows of this kind, lends its cache's memory.
    static std::unique_ptr<RowidRows> Open(std::shared_ptr<SqliteDatabase> database,
                                           std::shared_ptr<Connection> connection,
                                           const SelectStar& select, const QueryText& query,
                                           Rows* reuse);
    ~RowidRows() override;

    const std::shared_ptr<const FieldSet>& Fields() const override { return fields_; }
    int Count() const override { return static_cast<int>(Keys().Size()); }
    bool IsEmpty() const override { return !unread_ && rowids_.Empty(); }
    const Row& At(int position) override;
    void Insert(int position, const Row& values, const AlongsideWrites& alongside) override;
    void Update(int position, const Row& values, const std::vector<bool>& changed,
                const Row& read) override;
    void Release() noexcept override;

    // From now on the rows are read through `c`, a connection to the same file; through the
    // database's reading connection when `c` is null.
    void MoveTo(std::shared_ptr<Connection> c);
    // Told by the database that a snapshot of a table was taken: rows still holding a read of
    // their own take it when it is of the state they began in. Never throws.
    void SnapshotTaken() noexcept;

  private:
    // A small direct-mapped cache of fetched rows, by rowid: consecutive rows never collide,
    // and its size stays bounded however many rows the query has. Two blocks of rows read
    // together: a grid's page and the rows around it, and small enough to stay in the
    // processor's cache while a printout passes through every row.
    static constexpr std::size_t kCachedRows = 64;
    static constexpr int kFetchedTogether = 32;
    struct CachedRow {
        bool filled = false;
        std::int64_t rowid = 0;
        Row values;
    };

    // A large table's keys not read yet: the two ends of the key and the read of its own that
    // began at the opening, and the reading connection's state (data version, own changes)
    // when it is known to be the state that read began in.
    struct Unread {
        std::int64_t lowest = 0;
        std::int64_t highest = 0;
        std::shared_ptr<Connection> holder;
        std::weak_ptr<Connection> reading;
        std::optional<std::pair<std::int64_t, std::int64_t>> state;
    };

    RowidRows(std::shared_ptr<SqliteDatabase> database, std::shared_ptr<Connection> connection,
              const TableColumns& columns, KeyList rowids);

    void TakeCacheOf(Rows* previous);
    bool HoldTheTable(const std::shared_ptr<Connection>& reading);
    bool AdoptSnapshot() const;
    // The rowids, read now when they were not yet. Throws EngineError.
    const KeyList& Keys() const;
    std::int64_t RowidAt(int position) const { return Keys()[static_cast<std::size_t>(position)]; }
    CachedRow& SlotOf(int position);
    bool IsCached(int position);
    void FetchAround(int position);
    void Fill(int position, const Statement* from, int offset);
    void FetchOne(int position);
    void FetchRange(int first, int last);
    void ForgetAll();
    void Forget(std::int64_t rowid);

    std::shared_ptr<SqliteDatabase> database_;
    std::shared_ptr<Connection> connection_;
    std::shared_ptr<const FieldSet> fields_;
    std::string table_;  // as the schema spells it
    std::shared_ptr<TableWriter> writer_;
    mutable KeyList rowids_;
    mutable std::optional<Unread> unread_;
    std::vector<CachedRow> cache_;
    Statement* fetchOne_ = nullptr;  // both owned by connection_
    Statement* fetchRange_ = nullptr;
};

}  // namespace data
