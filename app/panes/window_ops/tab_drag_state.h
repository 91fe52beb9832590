#pragma once

// The records of dragging tabs between windows. A drag moves one window across the others, so what
// it knows lives in one record of the process (at most one drag runs at a time, on the UI thread
// that owns every main window): the window that moves, the target the pointer is over, the rest
// that arms a drop back into the source window, and the hook that watches for Esc. Each window
// keeps only what it draws: its drop marker, its pane-drop preview and the hint card (AppState's
// `drop_*` and `drag_hint` members).

#include <windows.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/panes/pane_layout.h"
#include "common/unique_handle.h"

namespace quorl {

class AppState;

// A scale of 0 or less is not known yet and counts as 1.
inline float KnownScale(float scale) { return scale > 0.0f ? scale : 1.0f; }

// A length in DIP in a window's whole pixels at its scale.
inline LONG ScaledPixels(float dip, float scale) { return static_cast<LONG>(std::lround(dip * KnownScale(scale))); }

// Distances of the drags in DIP, multiplied by the scale of the window they are measured in.
// A tab pulled this far up or down leaves a strip of two or more tabs.
inline constexpr float kTearOffDistanceDip = 24.0f;
// Above and below the tabs, and left of the first one, the strip still takes a drop this far out.
inline constexpr float kStripToleranceDip = 12.0f;
// The right end of the title bar holds the caption buttons and never takes a drop.
inline constexpr float kCaptionButtonBandDip = 138.0f;
// The share of the panes area's width and height that counts as its edge for a pane drop.
inline constexpr float kPaneDropEdgeBand = 0.25f;
// A drop back into the tab's own source window waits for the pointer to rest this long, and the
// one-shot timer that re-checks the rest.
inline constexpr uint64_t kDwellMs = 150;
inline constexpr UINT_PTR kDwellTimerId = 19766;
inline constexpr UINT kDwellTimerMs = 165;
// The opacity of a window moved by its title bar over another window's strip.
inline constexpr BYTE kMovedWindowAlpha = 97;

// The kinds of a drop target.
inline constexpr int32_t kDropIntoStrip = 0;
inline constexpr int32_t kDropAsNewTab = 1;

// Where a drop would go.
struct TabDropTarget {
    // The window that would take the drop; null when there is no target.
    HWND window = nullptr;
    // For kind 0 the insertion position in that window's strip; otherwise the position after its
    // active tab.
    uint64_t index = 0;
    // 0 into the strip at `index`; 1 as a new tab after the active tab; 2 to 5 (app::DropZone) as
    // panes of the active tab at the left, top, right or bottom edge of a pane.
    int32_t kind = kDropIntoStrip;
    // How the panes join, for kinds 2 to 5.
    app::SplitDropPlan plan;
    // Where the dropped panes would appear, client pixels; for kind 1 the whole panes area.
    std::vector<app::LayoutRect> preview;
    // For kind 1: 0 a pane edge would split the tab, 1 its tab already shows four panes, 2 no split
    // is possible there.
    int32_t split_status = 0;
    // The program's window under the pointer, also when it is no target.
    HWND hover_window = nullptr;
    // The pointer is over the panes of the tab's own source window and must rest before a drop
    // there is armed.
    bool rest_here = false;
};

// Whether two targets would show the same: window, index, kind, plan and every preview rectangle.
bool SameDropTarget(const TabDropTarget& a, const TabDropTarget& b);

// The hint card that a window draws beside the pointer during a one-tab drag.
struct DragHint {
    bool visible = false;
    // The pointer, client pixels of the window that draws the card.
    float x = 0.0f;
    float y = 0.0f;
    // The dragged tab's name and how many panes it shows (at least 1).
    std::wstring title;
    uint32_t pane_count = 1;
    // What the drop would do, with the run drawn emphasized (0 and 0 for none).
    std::wstring action;
    uint64_t highlight_start = 0;
    uint64_t highlight_length = 0;

    // The action becomes string `text_id` with "%1" standing for `first` and "%2" for `second`;
    // the place of the first "%2" and the length of `second` are the emphasized run (none without
    // a "%2"). The values are put in over the text in one pass, so a "%2" inside `first` (a window
    // may be named so) is neither replaced nor emphasized.
    void SetAction(int32_t text_id, const std::wstring& first, const std::wstring& second);
    // Not visible, at 0, empty texts, one pane, no emphasis.
    void Clear() { *this = DragHint(); }
};

// Where a torn-off pane stood: its window, the layout tab that held it (by its serial, which no
// other tab of the process ever carries, so a tab closed meanwhile is never mistaken for another
// one made at its address) and its place in that tab's split tree.
struct TornPaneOrigin {
    HWND window = nullptr;
    uint64_t layout_tab = 0;
    app::DetachedPaneSlot slot;
};

// The drag of the process.
struct TabDragState {
    // The window being moved and its state; null between drags.
    HWND dragged_window = nullptr;
    AppState* dragged_state = nullptr;
    // The window a tab was torn from; null for a window moved as a whole.
    HWND source_window = nullptr;
    // The window that shows the hint card now.
    HWND hint_window = nullptr;
    // A window is moved by its title bar.
    bool window_move_active = false;
    // Esc went down during the drag.
    bool escape_pressed = false;
    // The keyboard hook of the UI thread that watches for Esc.
    common::UniqueHook keyboard_hook;
    TabDropTarget drop_target;
    // The moved window's placement when its title-bar move began; length 0 before any.
    WINDOWPLACEMENT move_start_placement{};
    // A window just torn off and the pointer's offset from its top-left corner.
    HWND torn_window = nullptr;
    POINT grab_offset{};
    // The rest over the tab's own source window: its window (null when none runs), where and when
    // it began (screen point, tick count) and whether it armed the drop.
    HWND dwell_window = nullptr;
    POINT dwell_point{};
    uint64_t dwell_start = 0;
    bool dwell_armed = false;
    TornPaneOrigin pane_origin;
};

// The drag record of the process. UI thread only.
TabDragState& ProcessTabDrag();

// Asks the window to be drawn again for a change of its drop marker or hint card. While a
// DragRepaints scope is open the requests are gathered and each window is asked once when it
// closes, since one update of a drag may change a window's marker and its card together.
void RepaintForDrag(HWND window);

class DragRepaints {
public:
    DragRepaints();
    ~DragRepaints();
    DragRepaints(const DragRepaints&) = delete;
    DragRepaints& operator=(const DragRepaints&) = delete;
};

// The number of layout tabs the window holds.
size_t LayoutTabCount(const AppState& state);

}  // namespace quorl
