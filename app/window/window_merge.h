#pragma once

// Folding one window into another: every layout tab of one window moves into another window's tab
// strip, and a merge hides the source, moves its tabs, destroys the emptied window and keeps what
// undo needs to bring it back where it was, with its name, colour and tabs.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/panes/window_ops/browser_windows.h"
#include "app/panes/window_tabs.h"

namespace quorl {

class AppState;

// What a move of all tabs leaves behind: the tabs moved (owned by the target now; an entry becomes
// null when its tab leaves the window that keeps the record), each one's group id in the source, a
// copy of the source's groups and the source's active index. A merge that destroyed the source adds
// what re-creating it needs.
struct WindowMergeRecord {
    std::vector<app::LayoutTab*> movedTabs;
    std::vector<int32_t> sourceGroupIds;
    std::vector<app::TabGroup> groups;
    size_t activeIndex = 0;
    // The ids the move gave the copies of the source's groups in the target. Moving the tabs back
    // drops those of them left without a tab, so that neither a failed merge nor its undo leaves
    // empty groups behind.
    std::vector<int32_t> addedGroupIds;
    std::optional<WindowRestoreRecord> window;
};

// Moves every layout tab of `source` into `target` at `position`: pinned tabs join the target's
// pinned ones, unpinned tabs go in at the position without splitting a group, moved groups get
// fresh ids in the target, and the source's active tab becomes the target's. The tabs keep their
// order; the move stops at the first tab that cannot move.
WindowMergeRecord MoveWindowTabsInto(AppState& source, AppState& target, size_t position);

// Hides the source, moves all its tabs into the target and destroys it. When a tab could not move,
// the moved ones go back, the groups the move added to the target are removed again and the source
// is shown: nothing is returned then, nor for a source that is the target or has no tabs.
std::optional<WindowMergeRecord> MergeWindow(AppState& source, AppState& target, size_t position,
                                             const WINDOWPLACEMENT& placement);

// MergeWindow with the undo toast in the target, which comes to the front; true when merged.
bool MergeWindowInto(AppState& source, AppState& target, size_t position, const WINDOWPLACEMENT& placement);

// Merges every listed registered window other than the target at the end of the target's strip,
// with one undo for all; the number merged.
size_t MergeWindowsInto(const std::vector<HWND>& windows, AppState& target);

// Keeps the records as the target's undo and shows the toast whose "Undo" posts
// AppMessage::UndoWindowMerge to the target.
void OfferWindowMergeUndo(AppState& target, std::vector<WindowMergeRecord> records);

// Handler of AppMessage::UndoWindowMerge: re-creates the windows of the latest merge into the
// target, the last merged first, and brings the first merged one forward.
void UndoWindowMerges(AppState& target);

// Re-creates one merged window from the holder's tabs; its handle, or null when it has no tab to
// take, the holder would be left without a tab, or no window could be made.
HWND RestoreMergedWindow(AppState& holder, const WindowMergeRecord& record);

// Moves the record's tabs that the holder still has into the destination, with their groups and
// active tab; how many of the record's tabs stand in the destination afterwards. The holder keeps
// its last tab, and loses the groups the merge added that no tab of it is left in.
size_t MoveMergedTabsBack(AppState& holder, AppState& destination, const WindowMergeRecord& record);

// Makes the tab the window's active one when the window holds it, without ending an open address
// edit.
void ActivateMovedTab(AppState& state, const app::LayoutTab* tab);

}  // namespace quorl
