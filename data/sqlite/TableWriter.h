#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/Rows.h"

namespace data {

class Connection;
class KeyList;

// Writes the rows of one SQLite table: a new row with one bound INSERT of every column (its text
// made once), a changed row with a bound UPDATE ... WHERE rowid = ? of the changed columns,
// each inside a transaction of its own. The connection's snapshots of the table are told of
// what was written.
//
// A table without a key (the company table) holds one record, known only by its place: a new
// row goes in only while the table holds no row but those the writing query read, so two
// computers that both found it empty cannot each add the record; and the record is changed only
// while it still holds the values the writing query read, so that a change another computer
// made meanwhile is never written over (its rowid stays where it was: it cannot tell).
class TableWriter {
public:
    // `table` as the schema spells it; `rowidColumn` the INTEGER PRIMARY KEY column, or -1;
    // `keyed` whether the table has a primary key at all.
    TableWriter(std::string table, std::shared_ptr<const FieldSet> fields, int rowidColumn,
                bool keyed);

    const std::shared_ptr<const FieldSet>& Fields() const { return fields_; }

    // Writes `values` as a new row, and then `alongside` (when set) in the same transaction;
    // returns the row's rowid. `read` are the rowids of the rows the writing query holds.
    // Throws EngineError with SQLite's text (a locked or read-only database, a key already
    // taken), (Cause::ChangedMeanwhile) when the table has no key and holds a row not among
    // `read`, or what `alongside` throws; nothing is written then.
    std::int64_t Insert(Connection& c, const Row& values, const KeyList& read,
                        const AlongsideWrites& alongside = {});
    // Writes the values marked in `changed` into the row `rowid`; returns the row's rowid
    // afterwards (a changed INTEGER PRIMARY KEY is its new rowid). Nothing changed writes
    // nothing. `read` is the row as the writing query read it: in a table without a key the row
    // is written only while it still holds exactly those values (compared as read, so null
    // matches only null). Throws EngineError as Insert does, and when the row is no longer in
    // the table, or (a table without a key) no longer as it was read (Cause::ChangedMeanwhile
    // for a table without a key); nothing is written then.
    std::int64_t Update(Connection& c, std::int64_t rowid, const Row& values,
                        const std::vector<bool>& changed, const Row& read);

private:
    void RequireAsRead(Connection& c, std::int64_t rowid, const Row& read);

    std::string table_;
    std::shared_ptr<const FieldSet> fields_;
    int rowidColumn_;
    bool keyed_;
    std::string insertSql_;
};

}  // namespace data
