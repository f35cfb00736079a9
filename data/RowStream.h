#pragma once

#include <memory>

#include "data/Rows.h"

namespace data {

// The rows of one statement read once, in its order, as the database gives them: never all of
// them at once, however many there are. For a reader that passes once over many rows (a file of
// every card); a query (Query) keeps a current row and moves back and forth instead. The rows
// are those of one read of the database, begun when the stream opens and ended after the last
// row or with the stream.
class RowStream {
  public:
    virtual ~RowStream() = default;

    // The result's columns, with their kinds.
    virtual const std::shared_ptr<const FieldSet>& Fields() const = 0;
    // The next row, nullptr after the last; valid until the next call. Throws EngineError when
    // the database cannot be read (the stream then gives no more rows).
    virtual const Row* Next() = 0;
};

}  // namespace data
