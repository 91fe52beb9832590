#pragma once

// Moving layout tabs and panes from one main window into another: a dropped tab goes into another
// window's strip or joins the panes of its current tab, a torn-off pane goes back where it stood,
// a pane becomes a tab of its own, and a window finds the state of another of the program's
// windows from its handle. Every move first cuts each reference the source window keeps into the
// tab (its edits, presses, hover, highlights and the like), then takes the tab out of the source
// strip, rescales its scroll offsets for the destination's DPI and puts it into the destination;
// both windows' active tabs, watches and pictures follow. Everything that could refuse the move is
// checked before the tab leaves its window, so a refused move changes nothing. UI thread only.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "app/panes/pane_layout.h"
#include "app/panes/window_tabs.h"

namespace quorl {

class AppState;

// The state of the program's window `window`, or null. A window that is registered looks it up in
// its registry (the first entry with that handle); a window that is not registered (one being made
// or destroyed) knows only itself. Null for a null handle.
AppState* FindWindowState(AppState& state, HWND window);

// Moves layout tab `index` of `source` into `target`'s strip at `position`: behind the target's
// pinned tabs (a pinned tab among them), never inside a group, out of its own group, and as the
// target's active tab. The tab keeps its panes, their histories, listings and selections; its
// scroll offsets follow the target's DPI scale. False, with nothing changed, for a window moved
// onto itself, an index that names no tab, or the source's only tab unless `allow_last` is set
// (a source left without tabs is then the caller's to destroy).
bool MoveTabToWindow(AppState& source, uint64_t index, AppState& target, uint64_t position, bool allow_last);

// Moves the panes of layout tab `index` of `source` into the target's active layout tab as the plan
// says (at an edge of one of its panes, or as a preset), keeping the target tab active. False, with
// nothing changed, under the conditions of MoveTabToWindow, without an active target tab, and when
// the plan does not fit the two tabs.
bool DropTabPanesInto(AppState& source, uint64_t index, AppState& target, const app::SplitDropPlan& plan,
                      bool allow_last);

// Puts the one pane of layout tab `index` of `source` back into the target's layout tab whose
// serial is `layout_tab`, at the place and with the split ratios the slot kept from the tear-off;
// that tab becomes the target's active one with the returned pane focused. False, with nothing
// changed, under the conditions of MoveTabToWindow, when the target no longer holds that tab (it
// was closed or moved), and when the slot no longer fits it.
bool ReinsertTornPane(AppState& source, uint64_t index, AppState& target, uint64_t layout_tab,
                      const app::DetachedPaneSlot& slot, bool allow_last);

// Tears pane `pane` off the window's active layout tab into a new one-pane tab right of it (never
// inside a group), which becomes active; `slot` receives what putting the pane back needs. The new
// tab's index and true; (0, false) without an active tab or a pane, when the active pane or the
// given one shows the settings page, or when the tab cannot give the pane up (it shows it alone,
// or does not show it).
std::pair<uint64_t, bool> DetachPaneToTab(AppState& state, app::Pane* pane, app::DetachedPaneSlot& slot);

// Takes layout tab `index` out of `source` for a move into `target`: prepares the removal, detaches
// the tab, points the source at its new active tab (loading what it shows, when it has tabs left)
// and rescales the tab for the target. Null when the strip refuses the tab (its only one without
// `allow_last`); the preparation has run then. The caller checks the index first.
std::unique_ptr<app::LayoutTab> TakeTabForMerge(AppState& source, uint64_t index, bool allow_last,
                                                const AppState& target);

// Cuts every reference the window's state keeps into the layout tab and its panes before the tab
// leaves the window. For the active tab (`is_active`), the open row rename and address edit close
// without committing, an open filter edit closes and applies its text, the quick preview closes,
// and whatever names one of the tab's panes by its place in the layout goes: the pressed pane, the
// drop target row, the hovered row, the column view's drags, the pane bars' and dividers' presses.
// For any tab, a pending press on one of its panes, a pane header press armed for a tear-off, its
// highlights, the flash, the strip press and the tab's hovered, pressed or sprung entry, the
// background-tab origin, the merge undo's reference, a content-selection command waiting on one of
// its panes and a drag's target at the edge of one of its panes are dropped. The window's active and
// target pane pointers stay: RememberActiveTabIndices keeps them in the tab, and SyncActiveTab
// replaces them once the tab is out.
void PrepareTabRemoval(AppState& state, const app::LayoutTab& tab, bool is_active);

}  // namespace quorl
