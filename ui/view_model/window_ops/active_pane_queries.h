#pragma once

// Questions about a window's active pane and its paths that the input code, the commands and the
// background tasks ask many times, answered without building a view model, and the element the
// pointer rests on.

#include <d2d1.h>

#include <cstdint>
#include <string>

#include "app/panes/pane_layout.h"
#include "app/panes/window_tabs.h"
#include "ui/view_model/hit_result.h"

namespace quorl {

class AppState;

namespace ui {
struct PaneView;
}

// The element under the pointer, kept until the next SetHoveredElement; `start_tick` times the
// tooltip, whose text waits in `pending_tooltip` until it is shown.
struct HoverStore {
    ui::ElementId element = ui::ElementId::None;
    int32_t index = -1;
    int32_t sub_index = -1;
    // The pane view the element belongs to, -1 outside the panes.
    int32_t pane = -1;
    std::wstring text;
    std::wstring key;
    uint64_t start_tick = 0;
    std::wstring pending_tooltip;
    // The row under the pointer for a row or one of its inline buttons (-1 none), the pane view it
    // is in, and GetTickCount64 when it became the hovered row (0 with none).
    int32_t row = -1;
    int32_t row_pane = -1;
    uint64_t row_since = 0;
    // The hovered breadcrumb segment of the address box (-1 none), and whether the pointer is over
    // the sidebar's scroll bar.
    int32_t breadcrumb = -1;
    bool sidebar_bar = false;
    // The client point of the last hover applied.
    POINT last_point{};
    // The pointer is over the right edge of the panes, where the scroll bar widens, and the extra
    // width the frame tick moves toward the widened bar.
    bool scrollbar_strip = false;
    float extra_scrollbar_width = 0.0f;
};

// Stores the hit's element, indices, pane and texts, starts the hover time anew and drops the pending
// tooltip, so that the tooltip delay starts again.
void SetHoveredElement(AppState& state, const ui::HitResult& hit);

// The cell of the active pane when the split tree is laid out in `panes` with the 8 DIP gap: the
// panes rectangle without a tree or without an active pane, the first leaf's cell when the pane is
// not in the tree.
D2D1_RECT_F ActivePaneCell(const app::PaneLayoutNode* root, const app::Tab* active, const D2D1_RECT_F& panes,
                           float scale);

// The active pane's cell in the panes area of the window's client size; the panes rectangle for a
// single pane or a window without an active pane.
D2D1_RECT_F ActivePaneRect(const AppState& state);

// Where the active pane's items start: below its pane header, its info band (notice bar, compare
// bar or recent-changes note), the strips of the recent items, search and recent-changes views and,
// in details view, the column header; the pane's content rectangle as the renderer lays it out.
D2D1_RECT_F ActivePaneListRect(const AppState& state);

// The list view's horizontal scroll bar along the bottom of the list: false, with `track` holding the
// list rectangle, when nothing scrolls sideways. `maximum` receives the largest offset in every case.
bool ActivePaneHScrollbar(const AppState& state, const ui::PaneView& view, D2D1_RECT_F& track, D2D1_RECT_F& thumb,
                          double& maximum);

// The vertical scroll bar of the active pane; false when the items fit.
bool ActivePaneScrollbar(const AppState& state, const ui::PaneView& view, D2D1_RECT_F& track, D2D1_RECT_F& thumb,
                         double& maximum);

// The pane shown in cell `index` of the current layout tab's split view; the active pane for an
// index out of range or a layout tab without a tree.
app::Tab* PaneTabAt(AppState& state, int32_t index);

// The full path of the active pane's caret row; empty without one.
std::wstring FocusedRowPath(const AppState& state);

// The key that identifies a path in path lookups: its extended form ("quorl:" locations
// unchanged, empty when the path cannot be normalised) lower-cased by the system's invariant
// locale mapping, so that letters beyond A to Z ("É" and "é") fold too.
std::wstring NormalizedPathKey(const std::wstring& path);

}  // namespace quorl
