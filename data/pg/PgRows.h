#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/Database.h"
#include "data/KeyList.h"
#include "data/Rows.h"
#include "data/pg/PgConnection.h"

namespace data {
struct SelectStar;
}

namespace data::pg {

class PgDatabase;
class PgError;
class PgResult;
struct ServerTable;

// The rows of a query of the form SELECT * FROM <table> [WHERE ...] [ORDER BY ...] on a server:
// what identifies each row, in the query's order, is read when it opens, and a row's values when
// they are first needed, a window of rows in one statement, into a bounded cache; so opening
// costs little however many cards there are. A row deleted elsewhere meanwhile reads as null.
//
// A row is identified by the table's key (CONTROLE of the card table). A query of every row in
// key order takes the keys the connection keeps (ServerKeys.h), read again only when the table
// changed meanwhile, and tells them its own inserts. The company table has no
// key: its rows are identified by their place in the table (ctid), taken when the query opens
// and taken again from each UPDATE ... RETURNING ctid that moves the row. Another computer's
// change of that row moves it too: the later change of this query then finds no row and fails
// (EngineError::Cause::ChangedMeanwhile), rather than writing over a row it never read. Its one
// record is added only while the table holds no row this query did not read, so two computers
// that both found the table empty cannot each add it: the second fails the same way.
//
// An insert whose connection broke may have been stored before the break: the next insert of the
// same values that finds the key taken by a row of exactly those values takes it as its own.
class PgRows final : public Rows {
  public:
    // Throws EngineError (a missing table, the server's refusal, a parameter not declared).
    // `reuse`, when it is rows of this kind, lends its cache's memory.
    static std::unique_ptr<PgRows> Open(std::shared_ptr<PgDatabase> database,
                                        const SelectStar& select, const QueryText& query,
                                        Rows* reuse);

    const std::shared_ptr<const FieldSet>& Fields() const override;
    int Count() const override { return static_cast<int>(keys_.Size() + places_.size()); }
    const Row& At(int position) override;
    void Insert(int position, const Row& values, const AlongsideWrites& alongside) override;
    // `read` is not needed: another computer's change of a company row moves it (above).
    void Update(int position, const Row& values, const std::vector<bool>& changed,
                const Row& read) override;
    void Release() noexcept override;

  private:
    static constexpr std::size_t kCachedRows = 512;
    static constexpr int kFetchedTogether = 32;

    PgRows(std::shared_ptr<PgDatabase> database, const ServerTable& table);

    // The SQL text of what identifies a row, and of its type for a list of them.
    std::string IdColumn() const;
    std::string IdArrayType() const;
    // The identity of the row at a position, as the server writes it.
    std::string IdAt(int position) const;
    void InsertId(int position, std::string_view id);
    void Fetch(int position);
    std::string InsertTheRecord(const std::string& names, const std::string& slots,
                                const PgParams& params, const AlongsideWrites& alongside);
    std::string InsertedBefore(const PgError& failure, const Row& values);
    Row ValuesOf(const PgResult& result, int row) const;

    std::shared_ptr<PgDatabase> database_;
    const ServerTable* table_;  // owned by database_
    // What identifies the rows: one of the two, the other stays empty.
    KeyList keys_;                     // of a table with a key
    std::vector<std::string> places_;  // of one without: ctids, as the server writes them
    std::unordered_map<std::string, Row> cache_;
    Row missing_;                 // every value null
    std::optional<Row> inDoubt_;  // an insert whose connection broke before the server answered
};

// The rows of any other query: its whole result, read when it opens, as read-only rows.
// Throws EngineError with the server's text, and for a statement that returns no rows.
std::unique_ptr<Rows> openServerResult(PgDatabase& database, const QueryText& query);

// The rows of a query read as they come (RowStream): through a cursor, a batch at a time, in
// one read-only transaction that ends after the last row or with the stream. Throws EngineError
// as openServerResult does.
std::unique_ptr<RowStream> openServerStream(PgDatabase& database, const QueryText& query);

}  // namespace data::pg
