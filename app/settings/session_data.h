#pragma once

// The records that carry windows, tabs and panes beyond the life of a window: in "session.json",
// in the list of closed windows and in the request that reopens one. They are plain values with no
// tie to the window they came from; a restored pane is a new pane that loads its location again.

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/default_settings.h"
#include "app/panes/tray.h"

namespace quorl::app {

// One pane of a layout tab.
struct PaneSnapshot {
    std::wstring path;
    // The pane's view mode; 5 is the details view.
    uint8_t view = 5;
    std::array<float, 5> cols{};
    std::array<float, 4> search_cols{};
    bool col_layout = false;
    std::vector<float> col_widths;

    bool operator==(const PaneSnapshot&) const = default;
};

// One layout tab: its look, its panes in the order of the split tree's leaves, the focused and
// target panes as positions in that list, and the tree.
struct LayoutTabSnapshot {
    // The custom title; empty for the automatic one.
    std::wstring title;
    // Marker colour 0x00RRGGBB, 0 for none.
    uint32_t marker_rgb = 0;
    bool pinned = false;
    // Id of the tab's group, 0 for none.
    int32_t group = 0;
    // A layout preset 0 to 4; a custom tree is carried by split_tree.
    int32_t layout = 0;
    int32_t focused = 0;
    // -1 for none.
    int32_t target = -1;
    // The ratios of the tree's split nodes in preorder.
    std::vector<float> split_ratios;
    // The preorder text of a custom tree; empty for a preset.
    std::wstring split_tree;
    std::vector<PaneSnapshot> panes;

    bool operator==(const LayoutTabSnapshot&) const = default;
};

// One tab group.
struct GroupSessionSnapshot {
    int32_t id = 0;
    std::wstring name;
    // 0x00RRGGBB.
    uint32_t color = 0;
    bool collapsed = false;

    bool operator==(const GroupSessionSnapshot&) const = default;
};

// The sidebar and details-panel state of a window as it is saved with the window.
struct WindowChromeState {
    // Bit n: sidebar section n is collapsed (bit 30: the Tabs section).
    uint32_t sidebar_collapsed_bits = 0;
    // Bit n: sidebar section n is hidden.
    uint32_t sidebar_hidden_bits = 0;
    // Section ids in display order; empty means the default order.
    std::vector<int32_t> sidebar_order;
    uint32_t quick_access_hidden = 0;
    bool starred_expanded = true;
    bool details_panel = false;
    int32_t details_panel_width = 340;
    bool details_preview_only = false;
    bool details_preview = true;
};

// One window of a session.
struct WindowSessionSnapshot {
    // The restored (normal) placement rectangle.
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool maximized = false;
    uint32_t sidebar_collapsed = 0;
    uint32_t sidebar_hidden = 0;
    uint32_t quick_access_hidden = 0;
    std::vector<int32_t> sidebar_order;
    bool starred_expanded = true;
    bool details_panel = false;
    // 300 to 4000.
    int32_t details_panel_width = 340;
    bool details_preview_only = false;
    bool details_preview = true;
    std::vector<LayoutTabSnapshot> layout_tabs;
    std::vector<GroupSessionSnapshot> tab_groups;
    int32_t active_tab = 0;
    std::wstring window_name;
    // 0 to 5; -1 for none.
    int32_t window_color = -1;

    bool operator==(const WindowSessionSnapshot&) const = default;
};

// A recently closed window: a window snapshot and the title it is offered under for reopening.
struct ClosedWindowSnapshot : WindowSessionSnapshot {
    std::wstring closed_name;

    bool operator==(const ClosedWindowSnapshot&) const = default;
};

// The whole of "session.json" in memory. The top-level fields from the rectangle to `active_tab`
// repeat the state of the focused window (the primary window, which reopens first).
struct SessionData {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool maximized = false;
    bool dark = false;
    std::wstring path;
    Tray tray;
    // The undo history of file operations as raw JSON array text.
    std::wstring undo;
    uint32_t sidebar_collapsed = 0;
    uint32_t sidebar_hidden = 0;
    // Empty: a window then takes the default order.
    std::vector<int32_t> sidebar_order;
    uint32_t quick_access_hidden = 0;
    bool starred_expanded = true;
    bool details_panel = false;
    int32_t details_panel_width = 340;
    bool details_preview_only = false;
    bool details_preview = true;
    std::vector<LayoutTabSnapshot> layout_tabs;
    std::vector<GroupSessionSnapshot> tab_groups;
    int32_t active_tab = 0;
    std::vector<WindowSessionSnapshot> windows;
    int32_t focused_window = 0;
    // Oldest first.
    std::vector<ClosedWindowSnapshot> closed_windows;

    bool operator==(const SessionData&) const = default;
};

}  // namespace quorl::app
