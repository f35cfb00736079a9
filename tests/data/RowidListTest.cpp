/*
 * Checks that a list of row ids behaves as a value: adding or replacing a row gives a new list,
 * and the lists taken earlier still read as before. The tests derive lists from one another and
 * read the earlier ones again after the later changes, because a change leaking through shared
 * storage would show only there. Positions count from zero and mean the same for inserting,
 * replacing and searching.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "data/RowidList.h"

using data::RowidList;

namespace {

std::vector<std::int64_t> all(const RowidList& list) {
    std::vector<std::int64_t> out;
    for (std::size_t p = 0; p < list.Size(); ++p) {
        out.push_back(list[p]);
    }
    return out;
}

using Ids = std::vector<std::int64_t>;

TEST(RowidList, EveryHolderKeepsTheRowsItHadWhenAnotherGrows) {
    const RowidList opened(Ids{1, 2, 3});
    const RowidList snapshot = opened.WithRowidAt(3, 4);  // a card numbered above the rest
    EXPECT_EQ(all(opened), (Ids{1, 2, 3}));
    EXPECT_EQ(all(snapshot), (Ids{1, 2, 3, 4}));

    // Another holder of the first list adding the same row at the end shares it.
    const RowidList posted = opened.WithRowidAt(3, 4);
    EXPECT_EQ(all(posted), (Ids{1, 2, 3, 4}));
    // One adding another row there keeps its own.
    const RowidList other = opened.WithRowidAt(3, 9);
    // Position 3 already holds 4 in the two lists above, so a 9 written into common storage would
    // turn up in snapshot, read next.
    EXPECT_EQ(all(other), (Ids{1, 2, 3, 9}));
    EXPECT_EQ(all(snapshot), (Ids{1, 2, 3, 4}));
    EXPECT_EQ(all(opened), (Ids{1, 2, 3}));
}

TEST(RowidList, RowsAddedAnywhereAndReplacedLeaveTheOtherHoldersAlone) {
    const RowidList opened(Ids{10, 20, 30});
    const RowidList once = opened.WithRowidAt(1, 15);
    EXPECT_EQ(all(once), (Ids{10, 15, 20, 30}));
    const RowidList twice = once.WithRowidAt(0, 5);
    EXPECT_EQ(all(twice), (Ids{5, 10, 15, 20, 30}));
    const RowidList atEnd = once.WithRowidAt(4, 40);
    EXPECT_EQ(all(atEnd), (Ids{10, 15, 20, 30, 40}));
    const RowidList replaced = twice.WithRowidReplaced(2, 17);
    EXPECT_EQ(all(replaced), (Ids{5, 10, 17, 20, 30}));
    EXPECT_EQ(all(twice), (Ids{5, 10, 15, 20, 30}));
    EXPECT_EQ(all(once), (Ids{10, 15, 20, 30}));
    EXPECT_EQ(all(opened), (Ids{10, 20, 30}));
}

TEST(RowidList, AnEmptyListTakesItsFirstRowAndFindsPositionsInOrder) {
    const RowidList empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.LowerBound(7), 0u);
    const RowidList one = empty.WithRowidAt(0, 7);
    EXPECT_EQ(all(one), (Ids{7}));
    EXPECT_TRUE(empty.Empty());

    const RowidList list = RowidList(Ids{2, 4, 8}).WithRowidAt(2, 6);
    EXPECT_EQ(list.LowerBound(1), 0u);
    EXPECT_EQ(list.LowerBound(4), 1u);
    // 5 is absent, so the answer is the position of the first row above it, the 6 inserted at 2.
    // That is also where 5 would go to keep the order.
    EXPECT_EQ(list.LowerBound(5), 2u);
    EXPECT_EQ(list.LowerBound(6), 2u);
    EXPECT_EQ(list.LowerBound(7), 3u);
    EXPECT_EQ(list.LowerBound(9), 4u);
}

}  // namespace
