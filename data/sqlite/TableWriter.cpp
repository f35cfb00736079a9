/*
 * Inserts and updates single rows of one table, each in its own transaction. A table without a key
 * gets an extra check under the write lock: the stored rows are compared with what the caller
 * read, and a difference raises ChangedMeanwhile before anything is written. The INSERT text is
 * fixed at construction, as it names every column, while the UPDATE text is built per call from
 * the changed columns. Both methods return the rowid under which the row is found afterwards.
 */
#include "data/sqlite/TableWriter.h"

#include <unordered_set>

#include "data/sqlite/Connection.h"
#include "data/EngineError.h"
#include "data/KeyList.h"
#include "data/sqlite/SqlText.h"
#include "data/sqlite/Statement.h"
#include "data/sqlite/Transaction.h"

namespace data {

TableWriter::TableWriter(std::string table, std::shared_ptr<const FieldSet> fields, int rowidColumn,
                         bool keyed)
    : table_(std::move(table)),
      fields_(std::move(fields)),
      rowidColumn_(rowidColumn),
      keyed_(keyed) {
    // For a table Ficha with the fields Controle and Nome this gives INSERT INTO "Ficha"
    // ("Controle", "Nome") VALUES (?1, ?2). The numbers follow the order of the fields, so a row's
    // values must come in that order too.
    std::string sql = "INSERT INTO " + quoteIdentifier(table_) + " (";
    std::string values;
    for (std::size_t i = 0; i < fields_->defs.size(); ++i) {
        sql += (i ? ", " : "") + quoteIdentifier(fields_->defs[i].name);
        values += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    insertSql_ = sql + ") VALUES (" + values + ")";
}

std::int64_t TableWriter::Insert(Connection& c, const Row& values, const KeyList& read,
                                const AlongsideWrites& alongside) {
    Statement& insert = c.Cached(insertSql_);
    Transaction transaction(c);
    // The check looks only for stored rowids that the caller doesn't know. If 1, 2 and 3 were
    // read, a table now holding 1 and 3 passes, but one holding 4 as well is refused.
    if (!keyed_) {
        // Under the write lock: no other computer adds a row between this look and the insert.
        std::unordered_set<std::int64_t> known;
        for (std::size_t i = 0; i < read.Size(); ++i) {
            known.insert(read[i]);
        }
        Statement& stored = c.Cached("SELECT rowid FROM " + quoteIdentifier(table_));
        // Lives only inside this block, so the scan's read has ended before the insert starts.
        StatementReset reset(stored);
        while (stored.Step()) {
            if (!known.contains(stored.ColumnInt64(0))) {
                throw EngineError(c.Describe("the table " + table_ +
                                             " holds a row that was not read: another computer "
                                             "stored it meanwhile; open the table again"),
                                  0, EngineError::Cause::ChangedMeanwhile);
            }
        }
    }
    std::int64_t rowid = 0;
    {
        // The statement comes from the connection's cache and can be used again, so it mustn't
        // keep this row's values or stay partway through, even after an error.
        StatementReset reset(insert);
        for (std::size_t i = 0; i < values.size(); ++i) {
            insert.Bind(static_cast<int>(i + 1), values[i]);
        }
        insert.Step();
        // Taken before the alongside writes, which may insert rows of their own and change the
        // last rowid.
        rowid = c.LastInsertRowid();
    }
    // Runs before the commit, so these writes and the new row are stored together; if it throws,
    // the commit is never reached.
    if (alongside) {
        alongside();
    }
    transaction.Commit();
    return rowid;
}

// A row of a table without a key keeps its rowid whoever changes it: under the write lock, so
// that no other computer writes between this look and the update, the row is read again and
// compared with the values it was read with, each read the same way (Statement::ReadColumn).
void TableWriter::RequireAsRead(Connection& c, std::int64_t rowid, const Row& read) {
    Statement& stored = c.Cached("SELECT * FROM " + quoteIdentifier(table_) + " WHERE rowid = ?1");
    StatementReset reset(stored);
    stored.Bind(1, rowid);
    // False when the row is gone, or when the table no longer has as many columns as the row that
    // was read.
    bool same = stored.Step() && static_cast<std::size_t>(stored.ColumnCount()) == read.size();
    Value now;
    for (std::size_t i = 0; same && i < read.size(); ++i) {
        stored.ReadColumn(static_cast<int>(i), now);
        // Values are equal only with the same type and content: the integer 5 differs from the
        // text "5", while two empty values are equal, unlike NULLs in SQL.
        same = now == read[i];
    }
    if (!same) {
        throw EngineError(c.Describe("the row is no longer in the table " + table_ +
                                     " as it was read: another computer changed or deleted it; "
                                     "open the table again"),
                          0, EngineError::Cause::ChangedMeanwhile);
    }
}

std::int64_t TableWriter::Update(Connection& c, std::int64_t rowid, const Row& values,
                                 const std::vector<bool>& changed, const Row& read) {
    const auto& defs = fields_->defs;
    std::string sql = "UPDATE " + quoteIdentifier(table_) + " SET ";
    std::vector<std::size_t> columns;
    // If only the second and third of the fields A, B and C changed, the text is SET "B" = ?1, "C"
    // = ?2 WHERE rowid = ?3, and columns holds 1 and 2.
    for (std::size_t i = 0; i < defs.size(); ++i) {
        if (changed[i]) {
            sql += (columns.empty() ? "" : ", ") + quoteIdentifier(defs[i].name) + " = ?" +
                   std::to_string(columns.size() + 1);
            columns.push_back(i);
        }
    }
    // Returns before the transaction and the comparison, so a change made elsewhere isn't noticed
    // here.
    if (columns.empty()) {
        return rowid;  // nothing was changed: nothing to write
    }
    sql += " WHERE rowid = ?" + std::to_string(columns.size() + 1);
    // Prepared for this call alone, as its text varies with the set of changed columns.
    Statement update(c, sql);
    Transaction transaction(c);
    // In a table with a key the old values aren't compared; there only a missing row is noticed,
    // by the count below.
    if (!keyed_) {
        RequireAsRead(c, rowid, read);
    }
    {
        StatementReset reset(update);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            update.Bind(static_cast<int>(k + 1), values[columns[k]]);
        }
        // This is the rowid the row has now, even when the update gives it a new key.
        update.Bind(static_cast<int>(columns.size() + 1), rowid);
        update.Step();
        // The WHERE matches at most one row, so any other count means it wasn't found. The throw
        // skips the commit.
        if (c.Changes() != 1) {
            throw EngineError(
                c.Describe("the row to update is no longer in the table " + table_), 0,
                keyed_ ? EngineError::Cause::Engine : EngineError::Cause::ChangedMeanwhile);
        }
    }
    transaction.Commit();
    // A negative rowidColumn_ means that no field stands for the rowid. If row 7 gets the key 12,
    // the result is 12; if only other fields change, it stays 7.
    const bool keyChanged = rowidColumn_ >= 0 && changed[static_cast<std::size_t>(rowidColumn_)];
    if (!keyChanged) {
        return rowid;
    }
    // A new INTEGER PRIMARY KEY is the row's new rowid; SQLite took it as an integer.
    const Value& key = values[static_cast<std::size_t>(rowidColumn_)];
    return std::holds_alternative<std::int64_t>(key) ? std::get<std::int64_t>(key) : rowid;
}

}  // namespace data
