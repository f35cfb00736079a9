/*
 * Stores integer keys as runs and answers look-ups by position or by key with binary searches over
 * the run table. The table is immutable once a KeyList holds it, so a change goes through Spliced,
 * which copies the kept runs into a Builder and makes a new list. A list without keys has no run
 * table at all, so the code that reads runs_ must first know that there is a key.
 */
#include "data/KeyList.h"

#include <algorithm>

namespace data {

KeyList KeyList::Range(std::int64_t first, std::int64_t count) {
    if (count <= 0) {
        return KeyList();
    }
    auto runs = std::make_shared<RunTable>();
    runs->firsts.push_back(first);
    runs->starts.push_back(0);
    return KeyList(std::move(runs), static_cast<std::size_t>(count));
}

void KeyList::Builder::AddRun(std::int64_t first, std::size_t length) {
    if (length == 0) {
        return;
    }
    // The key that would continue the last run is its first key plus its length so far: a run from
    // 5 with three keys expects 8. A match only lets size_ grow, while another key opens a run.
    const bool follows = !firsts_.empty() && first == firsts_.back() + static_cast<std::int64_t>(
                                                                           size_ - starts_.back());
    if (!follows) {
        firsts_.push_back(first);
        starts_.push_back(size_);
    }
    size_ += length;
}

KeyList KeyList::Builder::Build() {
    if (size_ == 0) {
        return KeyList();
    }
    auto runs = std::make_shared<RunTable>();
    runs->firsts = std::move(firsts_);
    runs->starts = std::move(starts_);
    // Taken before the reset below, which leaves the builder empty and ready for another list.
    const std::size_t size = size_;
    *this = Builder();
    return KeyList(std::move(runs), size);
}

std::size_t KeyList::RunLength(std::size_t run) const {
    const auto& starts = runs_->starts;
    // A run ends where the next starts, the last one at size_: starts {0, 3} with size 5 give
    // lengths 3 and 2.
    return (run + 1 < starts.size() ? starts[run + 1] : size_) - starts[run];
}

std::size_t KeyList::RunAt(std::size_t position) const {
    const auto& starts = runs_->starts;
    // Tries the remembered run and then its neighbour, so reading in order seldom needs the binary
    // search.
    std::size_t run = lastRun_ < starts.size() ? lastRun_ : 0;
    if (starts[run] <= position && position - starts[run] < RunLength(run)) {
        return run;
    }
    if (run + 1 < starts.size() && starts[run + 1] <= position &&
        position - starts[run + 1] < RunLength(run + 1)) {
        return lastRun_ = run + 1;
    }
    // The last run that starts at or before the position.
    run = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), position) -
                                   starts.begin()) -
          1;
    // With starts {0, 3, 7} and position 5, upper_bound stops at index 2, and one less gives run
    // 1.
    return lastRun_ = run;
}

std::int64_t KeyList::operator[](std::size_t position) const {
    const std::size_t run = RunAt(position);
    return runs_->firsts[run] + static_cast<std::int64_t>(position - runs_->starts[run]);
}

void KeyList::CopyTo(Builder& built, std::size_t from, std::size_t end) const {
    if (from >= end) {
        return;
    }
    for (std::size_t r = RunAt(from); from < end; ++r) {
        const std::size_t offset = from - runs_->starts[r];
        // Takes the rest of the run or of the range, whichever is shorter. With runs 1-3 and
        // 10-12, positions 2 to 4 add key 3, then 10 and 11.
        const std::size_t taken = std::min(RunLength(r) - offset, end - from);
        built.AddRun(runs_->firsts[r] + static_cast<std::int64_t>(offset), taken);
        from += taken;
    }
}

KeyList KeyList::Spliced(std::size_t at, std::size_t count,
                         std::optional<std::int64_t> inserted) const {
    // The builder rejoins runs that now touch: inserting 3 between 1-2 and 4-5 leaves one run.
    Builder built;
    CopyTo(built, 0, at);
    if (inserted) {
        built.Add(*inserted);
    }
    CopyTo(built, at + count, size_);
    return built.Build();
}

KeyList KeyList::WithKeyAt(std::size_t position, std::int64_t key) const {
    return Spliced(position, 0, key);
}

KeyList KeyList::WithKeyReplaced(std::size_t position, std::int64_t key) const {
    return Spliced(position, 1, key);
}

KeyList KeyList::WithoutKeyAt(std::size_t position) const {
    return Spliced(position, 1, std::nullopt);
}

std::size_t KeyList::LowerBound(std::int64_t key) const {
    if (size_ == 0) {
        return 0;
    }
    const auto& firsts = runs_->firsts;
    // The last run whose first key is not above the key.
    const auto after = std::upper_bound(firsts.begin(), firsts.end(), key);
    if (after == firsts.begin()) {
        return 0;
    }
    const auto run = static_cast<std::size_t>(after - firsts.begin()) - 1;
    const std::int64_t into = key - firsts[run];
    const std::size_t length = RunLength(run);
    // A key past the end of its run belongs at the start of the next: with runs 1-3 and 10-12, key
    // 5 is 4 into a run of 3, so the answer is position 3, where 10 stands.
    return runs_->starts[run] + std::min(static_cast<std::size_t>(into), length);
}

std::optional<std::size_t> KeyList::Find(std::int64_t key) const {
    const std::size_t at = LowerBound(key);
    // LowerBound gives size_ when the key is above the whole list, so the bound is tested before
    // the key is read.
    if (at < size_ && (*this)[at] == key) {
        return at;
    }
    return std::nullopt;
}

}  // namespace data
