#pragma once

// Keeps a pane's scroll offsets inside what its rows need and brings a row into view.

#include <cstdint>

namespace quorl::app {
struct Tab;
}

namespace quorl::ui {
struct PaneView;
}

namespace quorl {

class AppState;

// The largest vertical offset of the active pane for a freshly built view of it, handed out in
// `view` when given; 0 without an active pane.
double MaxVerticalScroll(AppState& state, ui::PaneView* view = nullptr);

// Clamps the active pane's offsets, and the smooth-scroll target with them, to what its rows need.
void ClampPaneScroll(AppState& state);

// Scrolls the pane so that listing row `row` lies wholly inside its item area, measured in the
// pane's own cell of the split view. A negative row, a row the filter hides and a pane still
// waiting for its listing leave the offsets as they are.
void EnsureRowVisible(AppState& state, app::Tab& pane, int32_t row);

}  // namespace quorl
