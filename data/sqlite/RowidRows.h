#pragma once

#include <cstdint>
#include <memory>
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
// have no gap (a few pages of the key's index however many rows there are), and from one pass
// over the key otherwise. A row deleted elsewhere meanwhile reads as null. New and changed rows
// are written through the table's writer.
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
    int Count() const override { return static_cast<int>(rowids_.Size()); }
    const Row& At(int position) override;
    void Insert(int position, const Row& values, const AlongsideWrites& alongside) override;
    void Update(int position, const Row& values, const std::vector<bool>& changed) override;
    void Release() noexcept override;

    // From now on the rows are read through `c`, a connection to the same file; through the
    // database's reading connection when `c` is null.
    void MoveTo(std::shared_ptr<Connection> c);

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

    RowidRows(std::shared_ptr<SqliteDatabase> database, std::shared_ptr<Connection> connection,
              const TableColumns& columns, KeyList rowids);

    std::int64_t RowidAt(int position) const { return rowids_[static_cast<std::size_t>(position)]; }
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
    KeyList rowids_;
    std::vector<CachedRow> cache_;
    Statement* fetchOne_ = nullptr;  // both owned by connection_
    Statement* fetchRange_ = nullptr;
};

}  // namespace data
