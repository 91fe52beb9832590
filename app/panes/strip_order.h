#pragma once

// Steps of the tab strip's reorder drag on its display order: the order is a vector of layout tab
// indices, and a second vector gives each tab's group id (0 for none), indexed by tab index. The
// in-strip drag keeps the order while the pointer moves and writes it back into the strip at the
// release; these helpers find and move the runs of one group in it and decide when the dragged
// block has passed a neighbour.

#include <cstdint>
#include <vector>

namespace quorl {

// The run of consecutive positions around `position` whose tabs carry `group`, packed as
// length * 2^32 + start. 0 when `group` is 0, the position lies outside the order, the order's
// entry there names no tab of `group_ids`, or that tab is not in `group`.
uint64_t FindOrderRun(const std::vector<int32_t>& order, const std::vector<int32_t>& group_ids, int64_t position,
                      int32_t group);

// The start and the length of a packed run.
inline int64_t OrderRunStart(uint64_t run) { return static_cast<int64_t>(run & 0xFFFFFFFFu); }
inline int64_t OrderRunLength(uint64_t run) { return static_cast<int64_t>(run >> 32); }

// The grouped tab at `position` pushes its whole group one place in `direction` (-1 or +1): when the
// position just before the group's run (-1) or just after it (+1) exists and its tab has no group,
// the two trade places and the result is true; otherwise the order stays and the result is false.
bool MoveGroupRunPastUngrouped(std::vector<int32_t>& order, const std::vector<int32_t>& group_ids, int64_t position,
                               int32_t direction);

// Moves the run [start, start + length) one place in `direction` (-1 or +1) and returns its new
// start; a run that does not lie in the order, or has no room on that side, stays and `start` is
// returned.
int64_t MoveOrderRun(std::vector<int32_t>& order, int64_t start, int64_t length, int32_t direction);

// Whether a block whose left edge is at `left` and which is `width` wide, moving in `direction`,
// has passed the middle `middle` of the neighbour it moves towards; false for direction 0.
bool CrossesNeighbour(float left, float width, float middle, int32_t direction);

}  // namespace quorl
