#pragma once

// The window's side of the quick preview: opening it for the focused row and closing it, stepping
// it through the pane's rows, and keeping it on its item when the pane's listing changes. The
// commands drive the preview through `AppState::quickPreviewSurface`. UI thread only.

#include <cstdint>

#include "ui/quick_preview/quick_preview_item.h"

namespace quorl::app {
struct Tab;
}

namespace quorl {

class AppState;

// Describes a row of `tab` for the preview; false when the row does not exist, has no path, or is
// a folder in a place that has no real folders (the Recycle Bin, other "quorl:" locations).
bool DescribeRowForPreview(const AppState& state, const app::Tab& tab, int32_t row, ui::QuickPreviewItem& out);
// The same for the active pane's focused row.
bool DescribeFocusedRowForPreview(const AppState& state, ui::QuickPreviewItem& out);

// The row of `tab` that shows the item: the focused row when its path is the item's, else the
// first row with the item's name and path (both compared exactly); -1 when there is none, when the
// tab has no listing or the item no path.
int32_t FindPreviewItemRow(const app::Tab& tab, const ui::QuickPreviewItem& item);

// Opens the preview for the focused row, or closes it when it is open.
void ToggleQuickPreview(AppState& state);

// Moves the focus one row up (a negative step) or down and shows that row in the open preview;
// only the step's sign counts, and the focus stops at the first and last rows.
void NavigateQuickPreview(AppState& state, int32_t step);

// Keeps the open preview on its item after the active listing changed: the item's row is shown
// again when its file changed; when the row is gone, the row now at its remembered position (or
// the nearest one that can be previewed) takes its place, and without one the preview closes.
void SyncQuickPreviewWithListing(AppState& state);

}  // namespace quorl
