/*
 * Finds and shifts blocks of tabs in a display order held as a vector of tab indices. The run
 * lookup widens from one position while the group ids match, and the group move rotates that run
 * past one ungrouped neighbour. Positions and entries that name no tab read as group 0, which ends
 * a run at the vector's edges.
 */
#include "app/panes/strip_order.h"

#include <algorithm>

namespace quorl {

namespace {

// The group of the tab at `position` of the order; 0 for a position or an entry that names no tab.
int32_t GroupAt(const std::vector<int32_t>& order, const std::vector<int32_t>& group_ids, int64_t position) {
    if (position < 0 || position >= static_cast<int64_t>(order.size())) return 0;
    const int32_t tab = order[static_cast<size_t>(position)];
    if (tab < 0 || static_cast<size_t>(tab) >= group_ids.size()) return 0;
    return group_ids[static_cast<size_t>(tab)];
}

// GroupAt gives 0 both for an ungrouped tab and for a position that names no tab; this tells the
// two apart, so that the strip's end is not taken for an ungrouped neighbour.
bool InOrder(const std::vector<int32_t>& order, const std::vector<int32_t>& group_ids, int64_t position) {
    if (position < 0 || position >= static_cast<int64_t>(order.size())) return false;
    const int32_t tab = order[static_cast<size_t>(position)];
    return tab >= 0 && static_cast<size_t>(tab) < group_ids.size();
}

}  // namespace

uint64_t FindOrderRun(const std::vector<int32_t>& order, const std::vector<int32_t>& group_ids, int64_t position,
                      int32_t group) {
    if (group == 0 || !InOrder(order, group_ids, position) || GroupAt(order, group_ids, position) != group) return 0;
    int64_t first = position;
    while (GroupAt(order, group_ids, first - 1) == group) --first;
    int64_t last = position;
    while (GroupAt(order, group_ids, last + 1) == group) ++last;
    // With groups 0, 5, 5 along the order, position 2 gives length 2 and start 1. A found run has
    // a length of at least 1, so its packed value is not 0 even when it starts at position 0.
    const uint64_t length = static_cast<uint64_t>(last - first + 1);
    return (length << 32) | static_cast<uint64_t>(first);
}

bool MoveGroupRunPastUngrouped(std::vector<int32_t>& order, const std::vector<int32_t>& group_ids, int64_t position,
                               int32_t direction) {
    if (direction != -1 && direction != 1) return false;
    const uint64_t run = FindOrderRun(order, group_ids, position, GroupAt(order, group_ids, position));
    if (run == 0) return false;
    const int64_t start = OrderRunStart(run);
    const int64_t length = OrderRunLength(run);
    const int64_t neighbour = direction < 0 ? start - 1 : start + length;
    if (!InOrder(order, group_ids, neighbour) || GroupAt(order, group_ids, neighbour) != 0) return false;
    const auto at = [&order](int64_t p) { return order.begin() + static_cast<std::ptrdiff_t>(p); };
    // Rotating keeps the order inside the run: with the run {1, 2} behind the ungrouped tab 4, {4,
    // 1, 2} becomes {1, 2, 4}.
    if (direction < 0) {
        std::rotate(at(neighbour), at(start), at(start + length));
    } else {
        std::rotate(at(start), at(neighbour), at(neighbour + 1));
    }
    return true;
}

int64_t MoveOrderRun(std::vector<int32_t>& order, int64_t start, int64_t length, int32_t direction) {
    const int64_t size = static_cast<int64_t>(order.size());
    if (start < 0 || length <= 0 || start + length > size) return start;
    const auto at = [&order](int64_t p) { return order.begin() + static_cast<std::ptrdiff_t>(p); };
    if (direction == -1 && start > 0) {
        std::rotate(at(start - 1), at(start), at(start + length));
        return start - 1;
    }
    // For {7, 8, 9} with start 0 and length 2 the order becomes {9, 7, 8} and the result is 1.
    if (direction == 1 && start + length < size) {
        std::rotate(at(start), at(start + length), at(start + length + 1));
        return start + 1;
    }
    return start;
}

bool CrossesNeighbour(float left, float width, float middle, int32_t direction) {
    // The leading edge decides, and merely touching the middle does not count as crossing.
    if (direction < 0) return left < middle;
    if (direction > 0) return middle < left + width;
    return false;
}

}  // namespace quorl
