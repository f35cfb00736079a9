/*
 * Makes changed lists while existing ones go on showing the same rows. WithRowidAt tries the
 * cheapest way first: growing the shared vector, then laying one rowid over it, then copying. Copy
 * flattens a list, the overlaid rowid included.
 */
#include "data/RowidList.h"

namespace data {

RowidList::RowidList(std::vector<std::int64_t> rowids)
    : shared_(std::make_shared<std::vector<std::int64_t>>(std::move(rowids))),
      count_(shared_->size()) {}

std::vector<std::int64_t> RowidList::Copy() const {
    std::vector<std::int64_t> rows;
    rows.reserve(Size() + 1);
    for (std::size_t p = 0; p < Size(); ++p) {
        rows.push_back((*this)[p]);
    }
    return rows;
}

RowidList RowidList::WithRowidAt(std::size_t position, std::int64_t rowid) const {
    if (extraAt_ == kNone) {
        if (!shared_) {
            return RowidList(std::vector<std::int64_t>{rowid});
        }
        if (position == count_) {
            // At the end: the shared vector grows, or already holds that rowid next.
            if (shared_->size() == count_) {
                shared_->push_back(rowid);
            }
            // Another list may have grown the vector first: with count_ 3 and a fourth entry 9,
            // adding 9 shares it, while adding 8 becomes an overlay.
            if ((*shared_)[count_] == rowid) {
                RowidList longer = *this;
                ++longer.count_;
                return longer;
            }
        }
        RowidList over = *this;
        over.extraAt_ = position;
        over.extra_ = rowid;
        return over;
    }
    std::vector<std::int64_t> rows = Copy();
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(position), rowid);
    return RowidList(std::move(rows));
}

RowidList RowidList::WithRowidReplaced(std::size_t position, std::int64_t rowid) const {
    std::vector<std::int64_t> rows = Copy();
    rows[position] = rowid;
    return RowidList(std::move(rows));
}

// Halves [low, high) until it is empty: for 6 in 2, 5, 9 it passes 5, stops at 9 and returns 2. A
// rowid above all others gives Size().
std::size_t RowidList::LowerBound(std::int64_t rowid) const {
    std::size_t low = 0;
    std::size_t high = Size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if ((*this)[middle] < rowid) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

}  // namespace data
