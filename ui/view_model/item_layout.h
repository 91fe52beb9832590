#pragma once

// Where the items of a pane lie for one view mode, one viewport and one scroll position. A layout is
// a small value, built again by every caller that needs it (drawing, scrolling, hit testing, key
// steps, the visible rows of background work), so that all of them always agree; nothing of it is
// kept between calls.
//
// Offsets along the content are kept in double: a folder of a million rows is tens of millions of
// pixels long, where a float can no longer tell neighbouring pixels apart. Rectangles are handed out
// as floats in window pixels, which are small numbers again once the scroll offset is taken off.

#include <cstdint>
#include <utility>
#include <vector>

#include "ui/graphics/d2d1_declarations.h"
#include "ui/view_model/pane_view.h"
#include "ui/graphics/view_mode.h"

namespace quorl::ui {

struct ItemLayout {
    ViewMode mode = ViewMode::kDetails;
    // The rectangle the items scroll in; in details view already narrowed by its gutters.
    D2D1_RECT_F area{};
    uint64_t item_count = 0;
    // Pixels, never below 0.
    double scroll_x = 0.0;
    double scroll_y = 0.0;
    // Never below 0.5.
    float scale = 1.0f;
    float cell_width = 0.0f;
    float cell_height = 0.0f;
    // The icon's side; in the three largest icon modes the width of the thumbnail box.
    float icon_size = 0.0f;
    // The thumbnail box's height in the grid modes, else 0.
    float thumb_height = 0.0f;
    // Grid: cells per row; list: the number of columns; the row modes: 1.
    int32_t columns = 1;
    // List: cells per column; otherwise 1.
    int32_t rows = 1;
    // Only the list mode fills columns top to bottom.
    bool column_major = false;
    double content_width = 0.0;
    double content_height = 0.0;
    // The pane view's groups, which must outlive the layout; null when it is not grouped.
    const std::vector<ListGroup>* groups = nullptr;
    // The content offset of each group's header, the first at 0.
    std::vector<double> group_tops;
    float group_header_height = 0.0f;
    // The items of the groups that are not collapsed.
    int32_t visible_grouped_items = 0;

    // Indices are item indices; a pair is (first, last), both inclusive, (-1, -1) when empty.

    // The cell of item i; all zero when i is not an item.
    D2D1_RECT_F ItemRect(int32_t i) const;
    // The item under a point, -1 for none; never an item of a collapsed group.
    int32_t ItemAt(float x, float y) const;
    // The thumbnail box in the three largest icon modes, the icon square in the others.
    D2D1_RECT_F ThumbnailRect(int32_t i) const;
    D2D1_RECT_F IconRect(int32_t i) const;
    // The box of the name text.
    D2D1_RECT_F NameRect(int32_t i) const;
    // The box of the second text line; all zero in small icons and list.
    D2D1_RECT_F InfoLineRect(int32_t i) const;
    // The items to draw for the viewport, with one line of margin on either side.
    std::pair<int32_t, int32_t> VisibleRange() const;
    // The items of the lines between two window coordinates along the scroll axis (y; x in list
    // view), with one line of margin; (-1, -1) when a > b.
    std::pair<int32_t, int32_t> ItemRangeInSpan(float a, float b) const;
    // The item reached from `current` by dx columns and dy rows, clamped to the items; collapsed
    // groups are stepped over. -1 without items.
    int32_t StepIndex(int32_t current, int32_t dx, int32_t dy) const;
    // How many items a page step moves.
    int32_t PageItemCount() const;
    // Content size minus area size, not below 0.
    double MaxScrollX() const;
    double MaxScrollY() const;
    // 0 when not grouped.
    int32_t GroupCount() const;
    // The group whose band holds content offset y: 0 above the first, -1 when not grouped.
    int32_t GroupAtOffset(double y) const;
    // The group whose header is under a point, or -1.
    int32_t GroupHeaderAt(float x, float y) const;
    // The header strip of group g in window pixels; all zero for a g out of range.
    D2D1_RECT_F GroupHeaderRect(int32_t g) const;
    // The group whose header is pinned at the top of the area (its own header has scrolled above
    // it), or -1; `strip` receives the pinned strip, pushed up by the next group's header.
    int32_t StickyGroupHeader(D2D1_RECT_F* strip = nullptr) const;
};

// The layout of `item_count` items in `area`. The details row height is in DIP (0 or less for 28);
// the groups are used only in details and content view, and only when there are items. A mode
// above content is laid out as details.
ItemLayout BuildItemLayout(ViewMode mode, const D2D1_RECT_F& area, uint64_t item_count, double scroll_x,
                           double scroll_y, float scale, float details_row_height_dip,
                           const std::vector<ListGroup>* groups);

// The rows' part of a details rectangle: a left gutter of up to 8 DIP (a quarter of the width at
// most) and a right margin of up to 22 DIP (half the width at most), never crossing.
D2D1_RECT_F DetailsRowsArea(const D2D1_RECT_F& rect, float scale);

}  // namespace quorl::ui
