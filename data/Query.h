#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/TimeValue.h"
#include "data/EngineError.h"
#include "data/Param.h"
#include "data/Rows.h"
#include "data/Session.h"
#include "data/Value.h"

namespace data {

class Query;

enum class DataSetState { Inactive, Browse, Edit, Insert };

// A column of a query's current row, or of its pending row while editing or inserting.
// A query without a current row (empty, or closed) reads every field as null.
class Field {
  public:
    const std::string& FieldName() const;
    FieldKind Kind() const;
    int Size() const;

    bool IsNull() const;
    // Text as stored; an integer as its decimal digits; a time as "hh:mm:ss"; null as "".
    std::string AsString() const;
    // An integer column's value; null reads 0. Throws EngineError for a text that is no number.
    std::int32_t AsInteger() const;
    // A time column's value; null reads 00:00:00.
    calc::TimeValue AsTime() const;
    // The same three, nothing for null: one look-up of the value for a reader that tells null
    // apart (the printout, reading every day of every card). They fail as the ones above.
    std::optional<std::string> AsStringOrNull() const;
    std::optional<std::int32_t> AsIntegerOrNull() const;
    std::optional<calc::TimeValue> AsTimeOrNull() const;

    // The setters need the query editing or inserting (EngineError otherwise).
    // A text column keeps only its first Size() characters (counted in characters, never
    // cutting a UTF-8 sequence). An integer column takes a decimal text, a time column a time
    // text ("hh:mm" or "hh:mm:ss", blanks as unfilled positions); an empty text, or a time
    // text with no digit at all, sets null; anything else that is not valid throws EngineError
    // and leaves the value as it was.
    void SetAsString(std::string_view text);
    // Throws EngineError when the value does not fit the column (16 or 32 bits).
    void SetAsInteger(std::int64_t value);
    // Whole days are dropped: the column holds a time of day.
    void SetAsTime(calc::TimeValue value);
    void Clear();

  private:
    friend class Query;
    Field(Query* query, int index) : query_(query), index_(index) {}
    // The field's value in the current row, nullptr for null; `def` is set to its definition.
    const Value* ValueOrNull(const FieldDef*& def) const;
    Query* query_;
    int index_;
};

// Told when a query changes, so that data links (the grid, the data-aware edits) follow it.
class QueryListener {
  public:
    virtual ~QueryListener() = default;
    // Opened, closed or reopened: the rows may be others.
    virtual void DataSetChanged() {}
    // The current row moved, or a value of the current (or pending) row changed.
    virtual void RecordChanged() {}
    // Inactive, browse, edit or insert.
    virtual void StateChanged() {}
};

// A query over the tables of an alias's database, in the engine's vocabulary: the dataset
// layer, which keeps the state, the current row, the pending row and the listeners, over the
// rows its engine reads and writes (Database, Rows).
//
// Opening fixes which rows the query sees: rows written elsewhere are seen only after the
// query is closed and opened again. A query of the form SELECT * FROM <table> [WHERE ...]
// [ORDER BY ...] takes the rowids of its rows, in order, when it opens and reads a row's values
// when they are first needed (a bounded number of rows is kept in memory), so opening costs
// little however many rows there are; a row deleted elsewhere meanwhile reads as null. One of
// every row of a table in key order reads only the two ends of the key when it opens, and its
// keys when first needed (see RowidRows): opening it costs the same however many rows it has,
// and a query with a data link counts them at once, in Open. Any
// other query reads its whole result when it opens. A live query (requestLive), which must be
// of that one-table form, can insert and edit its rows; its pending row is written with a bound
// INSERT, or UPDATE ... WHERE rowid = ?, inside a transaction, when posted. An edit of a table
// without a key (the company table) is written only while its row still holds the values it had
// when the edit began, on either engine. Every value reaches SQL as a bound parameter.
class Query {
  public:
    // `sql` is the query's text; lines may be joined with "\n". The query runs in `session`,
    // which must outlive it.
    Query(std::string name, std::string alias, std::string sql, bool requestLive,
          Session& session);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const std::string& Name() const;
    const std::string& SQL() const;

    // Declares a parameter with its kind; its value is 0 (integers) or "" until set.
    void DefineParam(const std::string& name, FieldKind kind);
    Param& ParamByName(std::string_view name);  // throws EngineError for an unknown name

    // Opening an open query does nothing. Throws EngineError (a missing data folder, file or
    // table, an SQL error, a statement that changes the tables) and stays closed.
    void Open();
    // Closes the query; a pending row or pending change is discarded, not written.
    void Close();
    bool Active() const;
    DataSetState State() const;
    // Editing or inserting: the query has a pending row.
    bool Pending() const;

    // Starts a new pending row (blank, all null) after the current row. Throws EngineError when
    // the query is closed or read-only, or already has a pending row.
    void Insert();
    // Starts editing the current row; on an empty result it starts a new pending row instead.
    // Editing an already editing (or inserting) query does nothing: the pending values stay.
    // Throws EngineError when the query is closed or read-only.
    void Edit();
    // Writes the pending row. On failure the post-error hook runs first, then the EngineError
    // goes on to the caller; the row stays pending with its values, and a later Post can
    // succeed. A database locked by another program fails after a short, bounded wait. On
    // success the after-post hook runs and the query browses the written row, which (for an
    // insert) has become one of the query's rows; the row is read again from the table.
    //
    // A post refused because another computer changed the rows since the query read them
    // (EngineError::Cause::ChangedMeanwhile, which only a table without a key gives: the
    // company table, whose one record is known by its place) reads the rows again, as stored
    // now, before the failure goes on, keeping the values set in the pending row: the next Post
    // is checked against the rows as stored now, and Cancel shows them. The pending row then
    // edits the row at its place (a new row, whose place a record stored meanwhile has taken,
    // becomes an edit of that record), or becomes a new row when the table is empty now. When
    // the rows cannot be read again, they stay as they were.
    void Post();
    // The same for a pending new row, with the writes that belong with it (Rows.h) in the same
    // transaction: both are stored, or neither, and the row stays pending. Throws EngineError
    // also when the query is editing rather than inserting.
    void Post(const AlongsideWrites& alongside);
    // Drops the pending row or the pending changes; a cancelled insert goes back to the row
    // that was current before. Without a pending row it does nothing.
    void Cancel();

    // The moves throw EngineError when the query is closed or has a pending row (post or
    // cancel it first). On an empty result Eof and Bof are both true. Next on the last row sets
    // Eof and stays there; First and Last clear Eof on a non-empty result.
    void First();
    void Next();
    void Prior();
    void Last();
    void MoveTo(int row);  // 0-based
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;
    // May read the rows' keys, when first asked: throws EngineError when they cannot be read.
    int RecordCount() const;
    int RecNo() const;  // 0-based index of the current row, -1 when there is none

    // A query keeps its fields once it has been opened, also when closed again.
    int FieldCount() const;
    const FieldDef& FieldDefAt(int index) const;
    int FieldIndex(std::string_view name) const;  // -1 when there is no such column
    Field FieldByName(std::string_view name);     // throws EngineError for an unknown name
    Field FieldAt(int index);
    // A value of any row, read without moving the current row (for the grid). Throws
    // EngineError for a row or field that is not there.
    Value ValueAt(int row, int field) const;

    // Runs a statement that returns no rows, with its parameters bound, in a transaction of its
    // own. Returns the number of rows it changed. Throws EngineError (a parameter that was not
    // declared, a text of more than one statement, a locked or read-only database, ...).
    int ExecSQL();

    // Called when writing a pending row fails, before the failure goes on to the caller.
    std::function<void(const EngineError&)> OnPostError;
    // Called after a pending row has been written.
    std::function<void()> AfterPost;
    // Called when a closed query is about to be opened, before any of its rows is read.
    std::function<void()> BeforeOpen;

    void AddListener(QueryListener* listener);
    void RemoveListener(QueryListener* listener);

    // While the controls are disabled the listeners are told nothing, so a loop over the rows
    // does not move the grid along row by row. The calls nest; enabling the last one tells the
    // listeners of any change meanwhile as one change of the data set.
    void DisableControls();
    void EnableControls();

  private:
    friend class Field;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Keeps a query's listeners quiet for the object's life (Query::DisableControls): what changed
// meanwhile reaches them as one change when it ends.
class ControlsDisabled {
  public:
    explicit ControlsDisabled(Query& query) : query_(query) { query_.DisableControls(); }
    ~ControlsDisabled() { query_.EnableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

  private:
    Query& query_;
};

}  // namespace data
