#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace data {

// The keys of a query's rows, in the query's order (the rowids of SQLite, or any integer key of
// another engine): a value that the queries over a table and the connection's snapshot of it
// share without copying.
//
// The keys are kept as runs of consecutive keys, so the usual card table, numbered 1, 2, 3, ...
// with few cards deleted in between, is a handful of runs however many cards it holds: a list
// of a million keys costs a few bytes, and a change makes a new list of as many runs, never a
// copy of every key. A key is found by its position in a number of steps that grows with the
// logarithm of the runs.
class KeyList {
  public:
    KeyList() = default;
    // The keys first, first + 1, ..., first + count - 1.
    static KeyList Range(std::int64_t first, std::int64_t count);

    // Builds a list one key after another.
    class Builder {
      public:
        void Add(std::int64_t key) { AddRun(key, 1); }
        // Adds the keys first, first + 1, ..., first + length - 1.
        void AddRun(std::int64_t first, std::size_t length);
        KeyList Build();

      private:
        std::vector<std::int64_t> firsts_;
        std::vector<std::size_t> starts_;
        std::size_t size_ = 0;
    };

    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    // The key at `position` (0 to Size() - 1).
    std::int64_t operator[](std::size_t position) const;
    // The number of runs of consecutive keys.
    std::size_t Runs() const { return runs_ ? runs_->firsts.size() : 0; }

    // The list with `key` at `position` (at most Size()).
    KeyList WithKeyAt(std::size_t position, std::int64_t key) const;
    // The list with the key at `position` replaced.
    KeyList WithKeyReplaced(std::size_t position, std::int64_t key) const;
    // The list without the key at `position`.
    KeyList WithoutKeyAt(std::size_t position) const;

    // For a list in ascending order: the first position whose key is not less than `key`, and
    // the position of `key` itself, if the list holds it.
    std::size_t LowerBound(std::int64_t key) const;
    std::optional<std::size_t> Find(std::int64_t key) const;

  private:
    // Run r holds the keys firsts[r], firsts[r] + 1, ... at the positions starts[r] to
    // starts[r + 1] - 1 (to Size() - 1 for the last run).
    struct RunTable {
        std::vector<std::int64_t> firsts;
        std::vector<std::size_t> starts;
    };
    KeyList(std::shared_ptr<const RunTable> runs, std::size_t size)
        : runs_(std::move(runs)), size_(size) {}

    std::size_t RunAt(std::size_t position) const;
    std::size_t RunLength(std::size_t run) const;
    // Adds the keys at the positions from to end - 1.
    void CopyTo(Builder& built, std::size_t from, std::size_t end) const;
    // The list with `count` keys from `at` on taken out and `inserted` put there.
    KeyList Spliced(std::size_t at, std::size_t count, std::optional<std::int64_t> inserted) const;

    std::shared_ptr<const RunTable> runs_;
    std::size_t size_ = 0;
    mutable std::size_t lastRun_ = 0;  // where the last look-up ended: rows are read in order
};

}  // namespace data
