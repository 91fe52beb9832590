#pragma once

// Keeps a pane's scroll offsets inside what its rows need and brings a row into view.

#include <cstdint>

#include "app/input/hover_refresh.h"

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

// Moves the smooth-scroll target of the active pane by `delta` pixels on one axis.
void ScrollActivePaneBy(AppState& state, float delta, bool horizontal);

// One step of the running smooth scroll; the frame tick takes one for every frame while it runs.
void StepSmoothScroll(AppState& state, const CursorServices& services);

// Ends the smooth scroll, for code that takes over the offsets itself.
void StopSmoothScroll(AppState& state);

// A click on the header of list group `group` of pane `pane_index`: selects the group's rows with
// `select`, otherwise collapses or expands it.
void ToggleListGroup(AppState& state, int32_t pane_index, int32_t group, bool select);

}  // namespace quorl
