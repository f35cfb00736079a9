/*
 * Checks a list of 64-bit keys that counts neighbours such as 3, 4, 5 as one run, by comparing
 * both the keys it gives and the number of runs it reports. Lists are built key by key or as a
 * range, then copied into plain vectors, so contents and run count are judged apart. Changes by
 * position must return new lists and leave their source as it was. Searches by key need an
 * ascending list, while reading by position must work in whatever order the positions come.
 */
#include "data/KeyList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using data::KeyList;

namespace {

using Keys = std::vector<std::int64_t>;

Keys all(const KeyList& list) {
    Keys out;
    for (std::size_t p = 0; p < list.Size(); ++p) {
        out.push_back(list[p]);
    }
    return out;
}

KeyList of(const Keys& keys) {
    KeyList::Builder built;
    for (const std::int64_t k : keys) {
        built.Add(k);
    }
    return built.Build();
}

TEST(KeyList, ConsecutiveKeysAreOneRunHoweverManyTheyAre) {
    const KeyList million = KeyList::Range(1, 1000000);
    EXPECT_EQ(million.Size(), 1000000u);
    EXPECT_EQ(million.Runs(), 1u);
    EXPECT_EQ(million[0], 1);
    EXPECT_EQ(million[999999], 1000000);
    // The keys stay in the order they were added, so the 2 after 10 begins a run of its own: 3-5,
    // 9-10 and 2 make three.
    EXPECT_EQ(of({3, 4, 5, 9, 10, 2}).Runs(), 3u);
    EXPECT_EQ(all(of({3, 4, 5, 9, 10, 2})), (Keys{3, 4, 5, 9, 10, 2}));
    // The second argument is a count, not a last key: zero keys from 5 is an empty list.
    EXPECT_TRUE(KeyList::Range(5, 0).Empty());
    EXPECT_TRUE(KeyList::Builder().Build().Empty());
}

// Every holder of a list keeps the keys it had, whatever is made from it.
TEST(KeyList, ChangesMakeNewListsAndLeaveTheOthersAlone) {
    const KeyList opened = KeyList::Range(10, 3);  // 10 11 12
    struct Case {
        const char* what;
        KeyList changed;
        Keys keys;
        std::size_t runs;
    };
    // The run count follows the order of the keys, not the set: 13 put at position 1 of 10 11 12
    // gives 10, 13 and 11-12, three runs, though at the end it would have joined the 12.
    const Case cases[] = {
        {"a card numbered above the rest", opened.WithKeyAt(3, 13), {10, 11, 12, 13}, 1},
        {"another number at the end", opened.WithKeyAt(3, 20), {10, 11, 12, 20}, 2},
        {"a row posted after the first", opened.WithKeyAt(1, 13), {10, 13, 11, 12}, 3},
        {"at the start, joining the run", opened.WithKeyAt(0, 9), {9, 10, 11, 12}, 1},
        {"into an empty list", KeyList().WithKeyAt(0, 7), {7}, 1},
        {"the first deleted", opened.WithoutKeyAt(0), {11, 12}, 1},
        {"the middle deleted", opened.WithoutKeyAt(1), {10, 12}, 2},
        {"the last deleted", opened.WithoutKeyAt(2), {10, 11}, 1},
        {"the only one deleted", KeyList::Range(4, 1).WithoutKeyAt(0), {}, 0},
        {"one replaced", opened.WithKeyReplaced(1, 17), {10, 17, 12}, 3},
        {"a gap closed again", opened.WithoutKeyAt(1).WithKeyAt(1, 11), {10, 11, 12}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(all(c.changed), c.keys);
        EXPECT_EQ(c.changed.Runs(), c.runs);
    }
    EXPECT_EQ(all(opened), (Keys{10, 11, 12}));
}

TEST(KeyList, FindsPositionsInAnAscendingListOfRuns) {
    const KeyList list = of({2, 3, 4, 8, 9, 20});
    struct Case {
        std::int64_t key;
        std::size_t lowerBound;
        bool found;
    };
    // The lower bound is the number of keys below the one asked for: 5 falls in the gap after 4
    // and gives 3, the place of 8, while 21 is past the end and gives the size, 6.
    for (const Case& c : {Case{1, 0, false}, Case{2, 0, true}, Case{4, 2, true}, Case{5, 3, false},
                          Case{8, 3, true}, Case{9, 4, true}, Case{10, 5, false}, Case{20, 5, true},
                          Case{21, 6, false}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(list.LowerBound(c.key), c.lowerBound);
        EXPECT_EQ(list.Find(c.key).has_value(), c.found);
        if (c.found) {
            EXPECT_EQ(*list.Find(c.key), c.lowerBound);
        }
    }
    EXPECT_EQ(KeyList().LowerBound(7), 0u);
    EXPECT_FALSE(KeyList().Find(7));
}

// Read in any order, every position gives its key: the grid jumps, the printout goes in order.
TEST(KeyList, EveryPositionReadsItsKeyWhateverTheOrderOfReading) {
    Keys keys;
    KeyList::Builder built;
    for (std::int64_t k = 1; k <= 5000; ++k) {
        // Leaving out the multiples of 7 and 11 makes many short runs (1-6, 8-10, 12-13, 15-20),
        // so reading crosses from one to another again and again.
        if (k % 7 != 0 && k % 11 != 0) {
            keys.push_back(k);
            built.Add(k);
        }
    }
    const KeyList list = built.Build();
    ASSERT_EQ(list.Size(), keys.size());
    for (std::size_t p = 0; p < keys.size(); ++p) {
        ASSERT_EQ(list[p], keys[p]) << p;
    }
    // The index is unsigned, so it is compared before it is lowered: the body still sees 0 and the
    // loop ends there.
    for (std::size_t p = keys.size(); p-- > 0;) {
        ASSERT_EQ(list[p], keys[p]) << p;
    }
    // 3896 keys remain, and 2749 has no factor in common with that number, so the jumps reach each
    // position once: 0, 2749, 1602 and so on.
    for (std::size_t step = 0, p = 0; step < keys.size(); ++step, p = (p + 2749) % keys.size()) {
        ASSERT_EQ(list[p], keys[p]) << p;
    }
}

}  // namespace
