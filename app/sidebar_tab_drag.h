#pragma once

// The tabs listed in the sidebar as drag items: moving one among the others.

#include <cstdint>
#include <string>

namespace quorl {

class AppState;

// A move of the sidebar tab entry under drag to pointer y; true when the tab list took the move.
// The tab list does not take moves yet.
bool DragSidebarTabEntry(AppState& state, float y);

// Moves the tab of a "quorl:tab:<n>" entry to position `index` of the list; true when it moved.
// Tabs are not moved from the sidebar yet, so nothing changes.
bool MoveTabByItemId(AppState& state, const std::wstring& item, int32_t index);

}  // namespace quorl
