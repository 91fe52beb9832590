#pragma once

// What one call of the pane body shares with the painters of its items: the pane, the theme, the
// layout of this frame, the details columns and the values that are the same for every item. Built
// at the start of the call and dropped at its end; nothing of it is kept between frames.

#include <cstdint>
#include <string>
#include <vector>

#include "index/query/query.h"
#include "ui/graphics/d2d1_declarations.h"
#include "ui/view_model/item_layout.h"
#include "ui/renderer/details_columns.h"
#include "ui/graphics/search_highlight.h"

namespace quorl::ui {

class FolderSizeClock;
struct PaneView;
struct Theme;

// The full name of the single selected item that did not fit under its picture, drawn over the
// items once they are all drawn.
struct ExpandedItemName {
    bool shown = false;
    std::wstring name;
    D2D1_RECT_F rect{};
    D2D1_COLOR_F colour{};
    std::vector<HighlightRange> ranges;
};

struct BodyFrame {
    const PaneView* view = nullptr;
    const Theme* theme = nullptr;
    // The body rectangle in pixels.
    D2D1_RECT_F body{};
    ItemLayout layout;
    // Only laid out in details view.
    DetailsColumns columns;
    // The terms whose matches the names mark.
    std::vector<index::QueryTerm> terms;
    // The element under the mouse and its index, as the window's hit test stored them.
    int32_t hover_element = 0;
    int32_t hover_index = -1;
    // The pane is the window's active pane or its only one.
    bool active = false;
    // The pane's position among the visible panes; the first eight keep records.
    int32_t slot = -1;
    // Animations may run: the system's client-area animations are on and high contrast is off.
    bool animations = false;
    // The size states' clock at the start of the call, and when each folder of the pane entered
    // the set being sized (null for a pane that keeps no records: nothing is timed there).
    uint64_t size_now_ms = 0;
    const FolderSizeClock* size_clock = nullptr;
    // "Click to calculate" and "Calculating...".
    std::wstring click_to_calculate;
    std::wstring calculating;
    // The theme's corner radius of rows in pixels.
    float corner_radius = 0.0f;
    // The colour of the zebra stripes.
    D2D1_COLOR_F zebra{};
    // The background counts as dark by its red component, and by its luminance.
    bool dark_by_red = false;
    bool dark_by_luminance = false;
    ExpandedItemName expanded;
};

}  // namespace quorl::ui
