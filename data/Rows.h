#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/Value.h"

namespace data {

// The values of one row, one for each field.
using Row = std::vector<Value>;

// Writes that belong with a new row (the rows of other tables that go with it), run inside the
// row's own write transaction once the row is written, so that the row and they are stored
// together or not at all. They throw EngineError to refuse the whole write.
using AlongsideWrites = std::function<void()>;

// The fields of a result with an index by lower-case name; shared by the queries that read
// the same table, and never changed once made.
struct FieldSet {
    explicit FieldSet(std::vector<FieldDef> fields);
    std::vector<FieldDef> defs;
    std::unordered_map<std::string, int> byName;
};

// The rows that one opening of a query sees, in the query's order: what an engine hands the
// dataset layer (Query), which keeps the current row, the pending row and the listeners.
class Rows {
public:
    virtual ~Rows() = default;

    virtual const std::shared_ptr<const FieldSet>& Fields() const = 0;
    // The number of rows. Rows that count themselves when first asked (a whole table's keys,
    // RowidRows) may read the database here: throws EngineError when it cannot be read.
    virtual int Count() const = 0;
    // Whether there is no row, known without counting them. Never throws.
    virtual bool IsEmpty() const { return Count() == 0; }
    // The row at `position` (0 to Count() - 1), valid until the next call on these rows. A row
    // removed elsewhere since the rows were taken reads as null. Throws EngineError when the
    // database cannot be read.
    virtual const Row& At(int position) = 0;

    // Writes `values` as a new row and places it at `position` (0 to Count()), together with
    // `alongside` (when set) in one transaction. Throws EngineError (rows that cannot be
    // written, a refusal of the database, a failure of `alongside`); the rows are then as they
    // were, and nothing of the write is stored.
    virtual void Insert(int position, const Row& values, const AlongsideWrites& alongside) = 0;
    // Writes the values marked in `changed` into the row at `position`, which stays there.
    // `read` is the row as it was when its edit began (the query's own copy, never read again
    // since): a row of a table without a key is written only while it still holds those values,
    // else the write is refused (EngineError::Cause::ChangedMeanwhile). Throws EngineError as
    // Insert does.
    virtual void Update(int position, const Row& values, const std::vector<bool>& changed,
                        const Row& read) = 0;

    // Lets go of the database and of the rows; what memory may serve the next opening of the
    // same query stays (Database::Open). Nothing else may be called afterwards. Never throws.
    virtual void Release() noexcept = 0;
};

}  // namespace data
