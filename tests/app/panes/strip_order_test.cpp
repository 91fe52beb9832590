// The steps of the strip's reorder drag on a display order, as tables: the run of a group around a
// position, a group pushed past an ungrouped neighbour, a run moved one place, and when a dragged
// block has passed its neighbour's middle.

#include "app/panes/strip_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quorl {
namespace {

// Checks the reorder steps on plain vectors, where order lists tab indexes by display position and
// groups is indexed by tab, with 0 for no group. FindOrderRun returns a start and a length in one
// integer, and PackedRun builds the expected value: the length goes in the upper 32 bits, so a run
// of 2 from position 1 is 0x200000001, and 0 means no run. The start must be non-negative and fit
// in 32 bits, or it would spill into the length. The two move functions change the order in place,
// so their tests compare the whole vector even when nothing should move.
uint64_t PackedRun(int64_t start, int64_t length) { return static_cast<uint64_t>(length) << 32 | static_cast<uint64_t>(start); }

TEST(StripOrderTest, FindOrderRunFindsTheWholeRunOfTheGroupAroundThePosition) {
    struct Row {
        const char* name;
        std::vector<int32_t> order;
        std::vector<int32_t> groups;
        int64_t position;
        int32_t group;
        uint64_t expected;
    };
    const std::vector<int32_t> identity{0, 1, 2, 3, 4};
    // Tabs 1 and 2 form group 5, tabs 3 and 4 form group 7, and tab 0 is ungrouped. With the
    // identity order a display position equals its tab index.
    const std::vector<int32_t> groups{0, 5, 5, 7, 7};
    // A 9 in an order lies past the end of groups, so it has to be checked before it is used as an
    // index. It counts as belonging to no group and ends a run, as in 1, 9, 2.
    const Row rows[] = {
        {"first tab of a run", identity, groups, 1, 5, PackedRun(1, 2)},
        {"last tab of a run", identity, groups, 2, 5, PackedRun(1, 2)},
        {"a run at the end", identity, groups, 4, 7, PackedRun(3, 2)},
        {"a tab of another group", identity, groups, 0, 5, 0},
        {"group 0 is no group", identity, groups, 0, 0, 0},
        {"the tab is in another group", identity, groups, 3, 5, 0},
        {"before the order", identity, groups, -1, 5, 0},
        {"past the order", identity, groups, 5, 7, 0},
        {"an entry that names no tab", {0, 9, 1}, groups, 1, 5, 0},
        {"an entry that names no tab ends the run", {1, 9, 2}, groups, 0, 5, PackedRun(0, 1)},
        // Tabs 3, 1, 2, 0, 4: group 7 at display positions 0 and 4 are two runs of one tab each.
        {"runs follow the display order", {3, 1, 2, 0, 4}, groups, 1, 5, PackedRun(1, 2)},
        {"a lone tab of its group", {3, 1, 2, 0, 4}, groups, 0, 7, PackedRun(0, 1)},
        {"one group over the whole order", {1, 0}, {3, 3}, 1, 3, PackedRun(0, 2)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FindOrderRun(row.order, row.groups, row.position, row.group), row.expected) << row.name;
    }
    // Reads the two halves through the accessors, so that they are checked against literal numbers
    // and not only against PackedRun.
    const uint64_t run = FindOrderRun(identity, groups, 2, 5);
    EXPECT_EQ(OrderRunStart(run), 1);
    EXPECT_EQ(OrderRunLength(run), 2);
}

TEST(StripOrderTest, AGroupTradesPlacesOnlyWithAnUngroupedNeighbour) {
    struct Row {
        const char* name;
        std::vector<int32_t> order;
        std::vector<int32_t> groups;
        int64_t position;
        int32_t direction;
        bool moved;
        std::vector<int32_t> after;
    };
    // The position may be any tab of the run, since the whole run moves. With order 0, 1, 2, 3 and
    // tabs 1 and 2 grouped, a step to the right takes tab 3 across both and gives 0, 3, 1, 2.
    const Row rows[] = {
        {"to the right", {0, 1, 2, 3}, {0, 5, 5, 0}, 1, 1, true, {0, 3, 1, 2}},
        {"to the right from the run's last tab", {0, 1, 2, 3}, {0, 5, 5, 0}, 2, 1, true, {0, 3, 1, 2}},
        {"to the left", {0, 1, 2, 3}, {0, 5, 5, 0}, 2, -1, true, {1, 2, 0, 3}},
        {"a one-tab group", {0, 1, 2}, {0, 5, 0}, 1, 1, true, {0, 2, 1}},
        {"a neighbour of another group", {0, 1, 2, 3}, {7, 5, 5, 0}, 1, -1, false, {0, 1, 2, 3}},
        {"no neighbour at the end", {0, 1, 2}, {0, 5, 5}, 1, 1, false, {0, 1, 2}},
        {"no neighbour at the start", {0, 1, 2}, {5, 5, 0}, 0, -1, false, {0, 1, 2}},
        {"an ungrouped tab pushes nothing", {0, 1, 2}, {0, 0, 5}, 1, 1, false, {0, 1, 2}},
        {"no direction", {0, 1, 2}, {0, 5, 0}, 1, 0, false, {0, 1, 2}},
        {"outside the order", {0, 1, 2}, {0, 5, 0}, 3, -1, false, {0, 1, 2}},
        // Display order 2, 0, 1: tabs 0 and 1 (group 4) pass tab 2 to the left of them.
        {"in a display order", {2, 0, 1}, {4, 4, 0}, 1, -1, true, {0, 1, 2}},
    };
    for (const Row& row : rows) {
        // The rows are const and the function rewrites its argument, so it works on a copy.
        std::vector<int32_t> order = row.order;
        EXPECT_EQ(MoveGroupRunPastUngrouped(order, row.groups, row.position, row.direction), row.moved) << row.name;
        EXPECT_EQ(order, row.after) << row.name;
    }
}

TEST(StripOrderTest, MoveOrderRunRotatesTheRunOnePlaceWhereThereIsRoom) {
    struct Row {
        const char* name;
        int64_t start;
        int64_t length;
        int32_t direction;
        // The start of the run after the call. When nothing moves it is the start that was passed
        // in, even one outside the order such as -1.
        int64_t new_start;
        std::vector<int32_t> after;
    };
    // A run of 2 from position 1 moving right swaps places with tab 3, giving 0, 3, 1, 2, 4 and a
    // new start of 2. A run of 2 from position 3 already ends at the last of the five places, so
    // it stays.
    const Row rows[] = {
        {"right", 1, 2, 1, 2, {0, 3, 1, 2, 4}},
        {"left", 1, 2, -1, 0, {1, 2, 0, 3, 4}},
        {"one tab right", 0, 1, 1, 1, {1, 0, 2, 3, 4}},
        {"no room on the left", 0, 2, -1, 0, {0, 1, 2, 3, 4}},
        {"no room on the right", 3, 2, 1, 3, {0, 1, 2, 3, 4}},
        {"an empty run", 1, 0, 1, 1, {0, 1, 2, 3, 4}},
        {"a run before the order", -1, 2, 1, -1, {0, 1, 2, 3, 4}},
        {"a run past the order", 4, 2, -1, 4, {0, 1, 2, 3, 4}},
        {"no direction", 1, 2, 0, 1, {0, 1, 2, 3, 4}},
    };
    for (const Row& row : rows) {
        std::vector<int32_t> order{0, 1, 2, 3, 4};
        EXPECT_EQ(MoveOrderRun(order, row.start, row.length, row.direction), row.new_start) << row.name;
        EXPECT_EQ(order, row.after) << row.name;
    }
}

TEST(StripOrderTest, TheBlockCrossesTheNeighboursMiddleWithTheEdgeItMovesWith) {
    struct Row {
        const char* name;
        float left;
        float width;
        float middle;
        int32_t direction;
        bool crosses;
    };
    // The block spans 100 to 150. Moving right, its edge at 150 has passed a middle at 149 but not
    // one at 150; moving left, its edge at 100 has passed 101 but not 100. Touching the middle
    // does not count in either direction.
    const Row rows[] = {
        {"right edge past the middle", 100, 50, 149, 1, true},
        {"right edge on the middle", 100, 50, 150, 1, false},
        {"left edge past the middle", 100, 50, 101, -1, true},
        {"left edge on the middle", 100, 50, 100, -1, false},
        {"the other edge does not count", 100, 50, 120, -1, true},
        {"a middle behind the block", 100, 50, 90, 1, true},
        {"no direction", 100, 50, 120, 0, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CrossesNeighbour(row.left, row.width, row.middle, row.direction), row.crosses) << row.name;
    }
}

}  // namespace
}  // namespace quorl
