#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace data {

// The rowids of a query's rows, in the query's order: a value that the queries over a table
// and the connection's snapshot of it share without copying.
//
// Each list sees the first Size() entries of a vector that only ever grows at its end, so a
// row added after every other (a new card, numbered above the rest) extends the list in place
// while every other holder goes on seeing the rows it had. One more rowid may lie over the list
// at any position (an insert posted after the current row), again without copying it; only a
// second such row, or a changed rowid, makes a list a vector of its own.
class RowidList {
  public:
    RowidList() = default;
    explicit RowidList(std::vector<std::int64_t> rowids);

    std::size_t Size() const { return count_ + (extraAt_ != kNone ? 1 : 0); }
    bool Empty() const { return Size() == 0; }
    std::int64_t operator[](std::size_t position) const {
        if (extraAt_ == kNone || position < extraAt_) {
            return (*shared_)[position];
        }
        return position == extraAt_ ? extra_ : (*shared_)[position - 1];
    }

    // The list with `rowid` at `position` (at most Size()).
    RowidList WithRowidAt(std::size_t position, std::int64_t rowid) const;
    // The list with the rowid at `position` replaced.
    RowidList WithRowidReplaced(std::size_t position, std::int64_t rowid) const;
    // The first position whose rowid is not less than `rowid`, for a list in ascending order.
    std::size_t LowerBound(std::int64_t rowid) const;

  private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::int64_t> Copy() const;

    std::shared_ptr<std::vector<std::int64_t>> shared_;
    std::size_t count_ = 0;        // entries of *shared_ this list holds
    std::size_t extraAt_ = kNone;  // the position of the rowid lying over them, if any
    std::int64_t extra_ = 0;
};

}  // namespace data
