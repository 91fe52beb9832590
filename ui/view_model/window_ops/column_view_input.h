#pragma once

// Mouse and key input over the column view of a pane: clicks on the toggle, entries, dividers and
// the ancestor strip's scroll bar; divider and thumb drags; wheel turns; and Left and Right.

#include <cstdint>

#include "ui/view_model/column_view_layout.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {

class AppState;

// Button-down on a column-view element (146 to 150): the toggle switches the view of its pane (the
// toolbar's, without an index, that of the active pane); an entry opens; a divider starts its drag;
// the strip's track pages toward the root or the list and its thumb starts its drag. False for any
// other element.
bool HandleColumnViewClick(AppState& state, const ui::WindowViewModel& view, const ui::HitResult& hit, int x);

// A wheel turn of `delta` (WHEEL_DELTA units) over the column view: the strip, or an ancestor column
// with Shift held, scrolls sideways; a column otherwise scrolls vertically. True when the turn was
// used.
bool HandleColumnViewWheel(AppState& state, const ui::WindowViewModel& view, const ui::HitResult& hit, int delta);

// A mouse move at client x while a divider or thumb drag runs; false when none runs.
bool DragColumnViewScroll(AppState& state, int x);

// Ends a divider or thumb drag, if one runs, and repaints.
void EndColumnViewDrag(AppState& state);

// A double click on a divider: ends any drag and gives that column its default width again,
// dropping the trailing defaults of the saved widths.
void ResetColumnWidth(AppState& state, const ui::HitResult& hit);

// The column layout of pane `pane` of the view model, laid out by the window's renderer: a split
// pane by its index, or, for a negative index or index 0 of a window without split panes, the
// single pane over the whole panes area. Returns whether columns are shown; any other index gives
// false and an invalid layout.
bool ColumnLayoutForPane(AppState& state, const ui::WindowViewModel& vm, int32_t pane, ui::ColumnViewLayout& out);

// Scrolls the ancestor strip of pane `pane` by `delta` DIP (positive toward the root); false when
// the pane shows no column view or its strip has nothing to scroll.
bool ScrollColumnView(AppState& state, const ui::WindowViewModel& view, int32_t pane, float delta);

// Left and Right in the active pane's column view, in details and content views: Right opens the
// selected folder (false when none is selected), Left the parent folder. False where column view
// does not apply, so that the key moves the caret.
bool HandleColumnViewArrowKey(AppState& state, bool right);

}  // namespace quorl
