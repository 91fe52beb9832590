// The marquee's selection brought to the rows a rectangle touches, with the rows kept from the press.

#include "app/input/marquee.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace quorl {
namespace {

// Each case table runs UpdateMarqueeRows on a set of selected row indices and compares the whole
// result with an expected list. The first test starts from arbitrary sets and gives no earlier
// rows, so the result may depend only on the touched and kept rows. The second makes two calls in
// sequence and hands the first call's rows to the second. An unordered_set has no fixed iteration
// order, so results are sorted before comparing.
std::vector<int32_t> Sorted(const std::unordered_set<int32_t>& set) {
    std::vector<int32_t> rows(set.begin(), set.end());
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST(MarqueeRowsTest, TheSetHoldsExactlyTheTouchedAndTheKeptRows) {
    // Row 1 also turns up among touched rows, while 40 never does, so both overlapping and
    // separate kept rows are covered.
    const std::unordered_set<int32_t> kept{1, 40};
    const struct {
        const char* name;
        std::unordered_set<int32_t> before;
        std::vector<int32_t> rows;
        bool keep;
        // Must be listed in ascending order, because it is compared with the output of Sorted.
        std::vector<int32_t> after;
    } cases[] = {
        {"from nothing", {}, {5, 6, 7}, false, {5, 6, 7}},
        {"the rectangle grows", {5, 6}, {5, 6, 7, 8}, false, {5, 6, 7, 8}},
        {"the rectangle shrinks", {5, 6, 7, 8}, {5, 6}, false, {5, 6}},
        {"it moves past the rows", {2, 3, 4}, {9, 10}, false, {9, 10}},
        {"rows beyond the touched ones leave", {3, 1000}, {3}, false, {3}},
        {"nothing touched", {3, 4}, {}, false, {}},
        {"rows in another order", {8, 2}, {8, 3, 2}, false, {2, 3, 8}},
        {"kept rows stay outside the rectangle", {1, 5, 6, 40}, {6}, true, {1, 6, 40}},
        {"kept rows come back after a shrink", {5}, {5, 6}, true, {1, 5, 6, 40}},
        {"a kept row inside the rectangle once", {}, {1, 2}, true, {1, 2, 40}},
        {"a row without a place is no row", {}, {-1, 4}, false, {4}},
    };
    for (const auto& c : cases) {
        std::unordered_set<int32_t> selected = c.before;
        // Null means nothing is kept. With {3, 1000} selected and only 3 touched, 1000 has to go
        // although it lies far from the rectangle.
        UpdateMarqueeRows(selected, c.rows, c.keep ? &kept : nullptr);
        EXPECT_EQ(Sorted(selected), c.after) << c.name;
    }
}

TEST(MarqueeRowsTest, AMoveChangesOnlyTheRowsThatDifferFromTheLastOnes) {
    const std::unordered_set<int32_t> kept{1, 40};
    const struct {
        const char* name;
        std::vector<int32_t> previous;
        std::vector<int32_t> rows;
        bool keep;
        std::vector<int32_t> after;
    } cases[] = {
        {"the rectangle grows", {5, 6}, {5, 6, 7, 8}, false, {5, 6, 7, 8}},
        {"the rectangle shrinks", {5, 6, 7, 8}, {5, 6}, false, {5, 6}},
        {"it moves past the rows", {2, 3, 4}, {9, 10}, false, {9, 10}},
        {"the same rows", {3, 4}, {4, 3}, false, {3, 4}},
        {"nothing touched any more", {3, 4}, {}, false, {}},
        {"a kept row the rectangle leaves stays", {1, 5, 6}, {6}, true, {1, 6, 40}},
        {"a kept row the rectangle reaches stays once", {5}, {1, 5}, true, {1, 5, 40}},
        {"a row without a place is no row", {4}, {-1, 4, 5}, false, {4, 5}},
    };
    for (const auto& c : cases) {
        // What the last update left: its rows and the kept ones.
        std::unordered_set<int32_t> selected;
        UpdateMarqueeRows(selected, c.previous, c.keep ? &kept : nullptr);
        // With previous {1, 5, 6}, rows {6} and kept {1, 40}, the set goes from {1, 5, 6, 40} to
        // {1, 6, 40}: 5 leaves, but 1 stays because it is kept.
        UpdateMarqueeRows(selected, c.rows, c.keep ? &kept : nullptr, &c.previous);
        EXPECT_EQ(Sorted(selected), c.after) << c.name;
    }
}

}  // namespace
}  // namespace quorl
