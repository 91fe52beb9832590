#pragma once

// Where the columns of a pane's column view sit: the visible part of the ancestor columns (a strip
// that scrolls sideways), the current folder's list and the preview column. A pure function of the
// pane rectangle and a few numbers, laid out again for every draw and every geometry question.

#include <cstdint>
#include <vector>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

// The column index of the preview column; ancestors are 0 (the root-most) to count - 1 (the parent).
inline constexpr int32_t kPreviewColumnIndex = 10000;

struct ColumnSlot {
    int32_t index = 0;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

struct ColumnViewLayout {
    // Columns are shown.
    bool valid = false;
    // The current folder's list; the whole pane when not valid.
    D2D1_RECT_F list_rect{};
    // The visible part of the ancestor columns; all zero when none shows.
    D2D1_RECT_F strip_rect{};
    // Pixels by which the ancestor columns are shifted left, and its largest value.
    float scroll_offset = 0.0f;
    float max_scroll = 0.0f;
    // All ancestor columns together, in pixels.
    float total_width = 0.0f;
    // The visible columns from left to right; an ancestor may stick out of the strip on either side.
    std::vector<ColumnSlot> slots;
};

// The columns in pane rectangle `pane`, starting at `column_top` (below the pane header), for
// `count` ancestors and, when asked, the preview column. `widths` are the saved widths in DIP by
// width index (see CountFromIndex); `scroll` is the strip's scroll in DIP from its right end.
ColumnViewLayout LayoutColumnView(const D2D1_RECT_F& pane, float column_top, uint64_t count, bool with_preview,
                                  const std::vector<float>& widths, float scale, float scroll);

// A column's width in DIP by width index: 220 for the preview column (0) and 200 for an ancestor
// by default; a saved width above 0 replaces the default, kept within 120..560.
float ColumnWidthAt(const std::vector<float>& widths, uint64_t width_index);

// The width index of a column index: count - index for an ancestor (1 is the parent), 0 for the
// preview column and for an index that names no ancestor.
uint64_t CountFromIndex(int32_t column_index, uint64_t count);

}  // namespace quorl::ui
