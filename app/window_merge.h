#pragma once

// Moving every layout tab of one window into another window's tab strip.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/window_tabs.h"

namespace quorl {

class AppState;

// What a move of all tabs leaves behind: the tabs moved (owned by the target now), each one's group
// id in the source, a copy of the source's groups and the source's active index.
struct WindowMergeRecord {
    std::vector<app::LayoutTab*> movedTabs;
    std::vector<int32_t> sourceGroupIds;
    std::vector<app::TabGroup> groups;
    size_t activeIndex = 0;
};

// Moves every layout tab of `source` into `target` at `position`: pinned tabs join the target's
// pinned ones, unpinned tabs go in at the position without splitting a group, moved groups get
// fresh ids in the target, and the source's active tab becomes the target's. The tabs keep their
// order; the move stops at the first tab that cannot move.
WindowMergeRecord MoveWindowTabsInto(AppState& source, AppState& target, size_t position);

}  // namespace quorl
