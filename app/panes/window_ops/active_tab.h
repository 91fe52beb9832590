#pragma once

// The window's view of its active layout tab: the active (focused) pane and the target pane that
// the window points at, kept in step with the indices that the tab keeps for them, and the panes
// that the tab's tree shows. Every change of tabs or panes at window level runs
// RememberActiveTabIndices before and SyncActiveTab after it. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/panes/window_tabs.h"

namespace quorl {

class AppState;

// Writes the window's pane pointers back into the tabs that hold them, before the active tab
// changes: the tab holding the active pane takes its index as `active_pane_index`; the tab holding
// the target pane takes its index as `target_pane_index`, and without a target pane the tab holding
// the active pane gets -1.
void RememberActiveTabIndices(AppState& state);

// Points the window at the active layout tab's panes: the focused pane (its index clamped to the
// panes) becomes the active pane and the pane at `target_pane_index` the target pane (none when the
// index is out of range). A tab without a tree gets its preset one. Every pane of the tab is marked
// active or current from these, and the active pane's smooth scroll starts over from where it is.
// Without an active tab or without panes both pointers are null. Then the watches follow the shown
// folders and the caption the active pane; true when the caption changed.
bool SyncActiveTab(AppState& state);

// The layout tab at the strip's active index, null when the index names none; unlike
// WindowTabs::ActiveTab the index is not clamped, and nothing is created.
app::LayoutTab* CurrentLayoutTab(const app::WindowTabs& tabs);

// The active layout tab after making sure the window has one (WindowTabs::EnsureTab); null when
// the active index names no tab.
app::LayoutTab* ActiveTab(AppState& state);

// The split tree root of the active layout tab, after making sure the window has a tab; null when
// the active index names no tab.
app::PaneLayoutNode* ActiveLayoutTabSplitTree(AppState& state);

// The panes that the active layout tab's tree shows, in leaf order; empty without an active tab.
std::vector<app::Pane*> ActiveLayoutPanes(const AppState& state);

// Moves the pane's activation (`anim_value_b`) toward 1 for an active pane and 0 otherwise over
// 180 ms, eased out (cubic), at `now_ms` (QpcMilliseconds). A pane shown for the first time, or
// without animations, takes its end at once. True while the fade still runs.
bool StepPaneActivation(app::Pane& pane, bool active, int64_t now_ms, bool animate);

// Scrolls every pane of the active layout tab back to the top, and ends a smooth scroll of the
// active pane.
void ScrollLayoutPanesToTop(AppState& state);

// The locations of the active layout tab's panes in tree order, an empty text for a slot without a
// pane; empty when the tab has no tree.
std::vector<std::wstring> ActiveTabPanePaths(const AppState& state);
// The view modes of the same panes in the same order, 5 (details) for a slot without a pane.
std::vector<uint8_t> ActiveTabPaneViewModes(const AppState& state);
// Whether the active layout tab shows exactly two panes and both exist.
bool ActiveTabHasTwoPanes(const AppState& state);

// The real folders (extended form) shown by the panes of the window's current layout tab, in split
// tree order (its pane list when it has no tree); This PC and "quorl:" locations are left out, and
// duplicates stay.
std::vector<std::wstring> CurrentWindowFolderPaths(const AppState& state);

}  // namespace quorl
