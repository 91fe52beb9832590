/*
 * Places the items of a list for each view mode and answers the reverse question, which items lie
 * at a point or in a span. BuildItemLayout fixes mode, area, scale, scroll position and cell size;
 * the ItemLayout methods only read them, so a resize, scroll or regrouping needs a new layout.
 * Ungrouped items follow from arithmetic on rows and columns, filled line by line or, in list
 * mode, column by column. Grouped items go through group_tops, the content offset of each header,
 * by binary search. Item rectangles come from CellOf, and the ungrouped hit test ends with a check
 * against it.
 */
#include "ui/view_model/item_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorl::ui {

namespace {

// A cell in window pixels before it is handed out as floats, so that a point is tested against
// exactly the edges the placement computed.
struct Cell {
    // Doubles, because content offsets outgrow a float: above 16,777,216 it can no longer hold
    // every whole pixel, and a million rows of 28 pixels reach 28,000,000.
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

D2D1_RECT_F ToRect(const Cell& c) {
    return D2D1_RECT_F{static_cast<float>(c.left), static_cast<float>(c.top), static_cast<float>(c.right),
                       static_cast<float>(c.bottom)};
}

// Left and top belong to the rectangle, right and bottom do not, so a point on an edge shared by
// two neighbours is in just one of them.
bool Inside(const D2D1_RECT_F& r, double x, double y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }

bool IsGridMode(ViewMode mode) {
    switch (mode) {
        case ViewMode::kExtraLargeIcons:
        case ViewMode::kLargeIcons:
        case ViewMode::kMediumIcons:
        case ViewMode::kSmallIcons:
        case ViewMode::kTiles:
            return true;
        default:
            return false;
    }
}

bool IsLargeIconMode(ViewMode mode) {
    return mode == ViewMode::kExtraLargeIcons || mode == ViewMode::kLargeIcons || mode == ViewMode::kMediumIcons;
}

// NaN, zero and negative values all become 0; callers raise that to at least one row or column.
int32_t ClampToInt32(double value) {
    if (!(value > 0.0)) return 0;
    return value >= static_cast<double>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                              : static_cast<int32_t>(value);
}

// Returns -1 only for an empty list and otherwise pulls the value to the nearest item: with 10
// items, 12 becomes 9 and -3 becomes 0. The count is capped at 2^31 before the cast, so a huge
// count cannot turn negative.
int32_t ClampIndex(int64_t value, uint64_t count) {
    if (count == 0) return -1;
    const int64_t last = static_cast<int64_t>(std::min<uint64_t>(count, uint64_t{1} << 31) - 1);
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::min<int64_t>(last, INT32_MAX)));
}

// The pair (first, last), or (-1, -1) when it holds nothing.
std::pair<int32_t, int32_t> Range(int64_t first, int64_t last) {
    // A range that starts before the first item is cut, not dropped: (-1, 4) becomes (0, 4).
    if (first > last || last < 0) return {-1, -1};
    first = std::max<int64_t>(first, 0);
    return {static_cast<int32_t>(std::min<int64_t>(first, INT32_MAX)),
            static_cast<int32_t>(std::min<int64_t>(last, INT32_MAX))};
}

// The nominal cell of a grid mode in DIP (extra-large: its unscaled pixel parts are added by the
// caller), the icon and the height of the thumbnail box.
struct GridCell {
    float width;
    float height;
    float icon;
    float box_height;
};

// Extra-large icons must not come here: they would get the tile sizes of the default case.
// BuildItemLayout handles them before the call.
GridCell NominalGridCell(ViewMode mode) {
    switch (mode) {
        case ViewMode::kLargeIcons:
            return {112.0f, 148.0f, 96.0f, 96.0f};
        case ViewMode::kMediumIcons:
            return {104.0f, 100.0f, 48.0f, 48.0f};
        case ViewMode::kSmallIcons:
            return {144.0f, 28.0f, 16.0f, 16.0f};
        case ViewMode::kTiles:
        default:
            return {280.0f, 72.0f, 48.0f, 48.0f};
    }
}

// The thumbnail box of extra-large icons is a fixed number of pixels at every scale.
constexpr float kExtraLargeBoxWidth = 240.0f;
constexpr float kExtraLargeBoxHeight = 180.0f;

}  // namespace

// Takes up to 8 DIP off the left and 22 off the right, but no more than a quarter and a half of
// the width, so a narrow list keeps some room. At scale 1 a width of 400 gives 8 to 378, and a
// width of 16 gives 4 to 8.
D2D1_RECT_F DetailsRowsArea(const D2D1_RECT_F& rect, float scale) {
    const float w = std::max(rect.right - rect.left, 0.0f);
    D2D1_RECT_F inner = rect;
    inner.left = rect.left + std::min(w / 4.0f, 8.0f * scale);
    inner.right = std::max(rect.right - std::min(w / 2.0f, 22.0f * scale), inner.left);
    return inner;
}

// The layout keeps the groups pointer and does not copy the vector, so the vector must outlive the
// layout and stay unchanged; group_tops is only valid for the groups it was built from. Negative
// scroll positions become 0, while the upper limit is left to the caller, who can ask MaxScrollX
// and MaxScrollY.
ItemLayout BuildItemLayout(ViewMode mode, const D2D1_RECT_F& area, uint64_t item_count, double scroll_x,
                           double scroll_y, float scale, float details_row_height_dip,
                           const std::vector<ListGroup>* groups) {
    ItemLayout layout;
    layout.mode = NormalizeViewModeByte(static_cast<uint8_t>(mode));
    layout.area = area;
    layout.item_count = item_count;
    layout.scroll_x = std::max(0.0, scroll_x);
    layout.scroll_y = std::max(0.0, scroll_y);
    layout.scale = std::max(0.5f, scale);
    const float s = layout.scale;
    const double n = static_cast<double>(item_count);

    // Has to come after the scale is settled and before W is taken, since the details rows are
    // narrower than the area passed in.
    if (layout.mode == ViewMode::kDetails) layout.area = DetailsRowsArea(area, s);
    // At least one pixel each way, so that the divisions below give a usable number of columns and
    // rows for an empty area.
    const float W = std::max(layout.area.right - layout.area.left, 1.0f);
    const float H = std::max(layout.area.bottom - layout.area.top, 1.0f);

    if (IsGridMode(layout.mode)) {
        float width = 0.0f;
        float box_height = 0.0f;
        if (layout.mode == ViewMode::kExtraLargeIcons) {
            // Only the margins grow with the scale here. At scale 2 the cell is 240 + 32 = 272
            // wide and 180 + 112 = 292 high.
            width = kExtraLargeBoxWidth + 16.0f * s;
            layout.cell_height = kExtraLargeBoxHeight + 56.0f * s;
            layout.icon_size = kExtraLargeBoxWidth;
            box_height = kExtraLargeBoxHeight;
        } else {
            const GridCell nominal = NominalGridCell(layout.mode);
            width = nominal.width * s;
            layout.cell_height = nominal.height * s;
            layout.icon_size = nominal.icon * s;
            box_height = nominal.box_height * s;
        }
        // An area narrower than one cell still gets one column, as wide as the area. Otherwise the
        // leftover width is shared out among the columns: large icons at scale 1 in 500 pixels
        // give 4 columns of 125 instead of 112.
        const float start = std::min(width, W);
        layout.columns = std::max(1, ClampToInt32(std::floor(static_cast<double>(W) / start)));
        layout.cell_width = static_cast<float>(static_cast<double>(W) / layout.columns);
        layout.thumb_height = box_height;
        layout.content_width = W;
        // A started line counts in full: 10 items in 4 columns of large icons need 3 lines, 444
        // pixels at scale 1.
        layout.content_height = std::ceil(n / layout.columns) * layout.cell_height;
    } else if (layout.mode == ViewMode::kList) {
        layout.cell_width = 220.0f * s;
        layout.cell_height = 24.0f * s;
        layout.icon_size = 16.0f * s;
        layout.column_major = true;
        // The height decides the number of rows, and the columns follow from the item count. At
        // scale 1 a height of 300 holds 12 rows, so 30 items take 3 columns and 660 pixels of
        // width.
        layout.rows = std::max(1, ClampToInt32(std::floor(static_cast<double>(H) / layout.cell_height)));
        const double lines = std::ceil(n / layout.rows);
        // Kept at one or more even for an empty list, while content_width uses the unclamped count
        // and becomes 0.
        layout.columns = std::max(1, ClampToInt32(lines));
        layout.content_width = lines * layout.cell_width;
        layout.content_height = H;
    } else {
        layout.cell_width = W;
        if (layout.mode == ViewMode::kDetails) {
            // A row height of zero or less asks for the default of 28 DIP.
            layout.cell_height = (details_row_height_dip > 0.0f ? details_row_height_dip : 28.0f) * s;
            layout.icon_size = 16.0f * s;
        } else {
            layout.cell_height = 76.0f * s;
            layout.icon_size = 32.0f * s;
        }
        layout.content_width = W;
        layout.content_height = static_cast<double>(layout.cell_height) * n;
    }

    // Only these two single-column modes can be grouped. In the others layout.groups is not set
    // here, and the methods take a null pointer there as the sign of an ungrouped layout.
    const bool groupable = layout.mode == ViewMode::kDetails || layout.mode == ViewMode::kContent;
    if (groups != nullptr && !groups->empty() && item_count != 0 && groupable) {
        layout.groups = groups;
        layout.group_header_height = 34.0f * s;
        layout.group_tops.reserve(groups->size());
        double offset = 0.0;
        int64_t visible = 0;
        for (const ListGroup& group : *groups) {
            // Each top is the offset of the group's header from the start of the content, without
            // scroll. With a 34 pixel header and 3 rows of 28, the second group starts at 118, or
            // at 34 if the first is collapsed.
            layout.group_tops.push_back(offset);
            offset += layout.group_header_height;
            if (!group.collapsed) {
                const int32_t count = std::max(group.row_count, 0);
                visible += count;
                offset += static_cast<double>(count) * layout.cell_height;
            }
        }
        layout.visible_grouped_items = static_cast<int32_t>(std::min<int64_t>(visible, INT32_MAX));
        // Replaces the plain row total set above, which knows neither the headers nor the rows
        // hidden in collapsed groups.
        layout.content_height = offset;
    }
    return layout;
}

namespace {

// The group holding item i: the last whose first index is not above i, the first group when i
// precedes them all.
size_t GroupOfItem(const std::vector<ListGroup>& groups, int32_t i) {
    // The binary search needs the groups in ascending order of first_row. With first rows 0, 5 and
    // 9, item 7 finds the group at 9 as the first one above it and steps back to the group at 5.
    auto after = std::upper_bound(groups.begin(), groups.end(), i,
                                  [](int32_t index, const ListGroup& group) { return index < group.first_row; });
    return after == groups.begin() ? 0 : static_cast<size_t>(after - groups.begin()) - 1;
}

// The index must be valid; the callers check it first. Scroll is subtracted in double precision
// here, and only the small window coordinate is later turned into a float.
Cell CellOf(const ItemLayout& layout, int32_t i) {
    const double cw = layout.cell_width;
    const double ch = layout.cell_height;
    if (layout.groups != nullptr) {
        const size_t g = GroupOfItem(*layout.groups, i);
        const ListGroup& group = (*layout.groups)[g];
        const double y0 =
            layout.group_tops[g] + layout.area.top + layout.group_header_height - layout.scroll_y;
        const double x = layout.area.left - layout.scroll_x;
        // An item of a collapsed group gets a cell without height at the lower edge of the header,
        // so it has a place but covers no point.
        if (group.collapsed) return Cell{x, y0, x + cw, y0};
        const double top = y0 + static_cast<double>(int64_t{i} - group.first_row) * ch;
        return Cell{x, top, x + cw, top + ch};
    }
    int64_t column = 0;
    int64_t line = 0;
    if (layout.column_major) {
        column = i / layout.rows;
        line = i % layout.rows;
    } else {
        column = i % layout.columns;
        line = i / layout.columns;
    }
    const double left = layout.area.left + static_cast<double>(column) * cw - layout.scroll_x;
    const double top = layout.area.top + static_cast<double>(line) * ch - layout.scroll_y;
    return Cell{left, top, left + cw, top + ch};
}

bool IsItem(const ItemLayout& layout, int32_t i) { return i >= 0 && static_cast<uint64_t>(i) < layout.item_count; }

}  // namespace

D2D1_RECT_F ItemLayout::ItemRect(int32_t i) const {
    if (!IsItem(*this, i)) return D2D1_RECT_F{};
    return ToRect(CellOf(*this, i));
}

int32_t ItemLayout::ItemAt(float x, float y) const {
    if (!Inside(area, x, y)) return -1;
    if (groups != nullptr) {
        // Turns the window coordinate into a content offset, the unit of group_tops. A negative d
        // below means that the point is on the header, which is no item; GroupHeaderAt answers for
        // it.
        const double offset = static_cast<double>(y) - area.top + scroll_y;
        const int32_t g = GroupAtOffset(offset);
        const ListGroup& group = (*groups)[static_cast<size_t>(g)];
        const double d = offset - group_tops[static_cast<size_t>(g)] - group_header_height;
        if (d < 0.0 || group.collapsed || !(cell_height > 0.0f)) return -1;
        const double line = std::floor(d / cell_height);
        // Keeps an offset past the group's last row from running on into the items of the next
        // group.
        if (line >= group.row_count) return -1;
        const int64_t index = group.first_row + static_cast<int64_t>(line);
        if (index < 0 || static_cast<uint64_t>(index) >= item_count) return -1;
        return static_cast<int32_t>(index);
    }
    if (!(cell_width > 0.0f) || !(cell_height > 0.0f)) return -1;
    const double column = std::max(0.0, std::floor((static_cast<double>(x) - area.left + scroll_x) / cell_width));
    if (column >= columns) return -1;
    const double line = std::max(0.0, std::floor((static_cast<double>(y) - area.top + scroll_y) / cell_height));
    double index = 0.0;
    if (column_major) {
        // The list leaves a strip below its last whole row; without this test a point there would
        // hit an item of the next column.
        if (line >= rows) return -1;
        index = line + static_cast<double>(rows) * column;
    } else {
        index = column + static_cast<double>(columns) * line;
    }
    // The last line is often only partly filled, and the places after the last item are empty.
    if (index >= static_cast<double>(item_count) || index > static_cast<double>(INT32_MAX)) return -1;
    const int32_t item = static_cast<int32_t>(index);
    // The division above and the multiplication in CellOf can round differently close to an edge.
    // The check against the cell makes sure that the item returned really covers the point.
    const Cell cell = CellOf(*this, item);
    if (!(cell.left <= x && x < cell.right && cell.top <= y && y < cell.bottom)) return -1;
    return item;
}

D2D1_RECT_F ItemLayout::ThumbnailRect(int32_t i) const {
    if (!IsItem(*this, i)) return D2D1_RECT_F{};
    // ThumbnailRect and IconRect call each other, but for different modes: this one hands over
    // when the mode is not a large-icon mode, IconRect when it is. Both must keep using the same
    // test, or the calls would not end.
    if (!IsLargeIconMode(mode)) return IconRect(i);
    const D2D1_RECT_F c = ItemRect(i);
    const float s = scale;
    const float width = c.right - c.left;
    // The box gives way in a narrow cell, down to 16 pixels, and keeps its proportions.
    // Extra-large icons at scale 1 in a cell 200 wide get 184 by 184 * 180 / 240 = 138.
    const float g = std::min(std::max(width - 16.0f * s, 16.0f), icon_size);
    const float height = icon_size > 0.0f ? g * thumb_height / icon_size : g;
    const float left = c.left + (width - g) / 2.0f;
    const float top = c.top + 8.0f * s;
    return D2D1_RECT_F{left, top, left + g, top + height};
}

D2D1_RECT_F ItemLayout::IconRect(int32_t i) const {
    if (!IsItem(*this, i)) return D2D1_RECT_F{};
    const D2D1_RECT_F c = ItemRect(i);
    if (IsLargeIconMode(mode)) {
        const D2D1_RECT_F box = ThumbnailRect(i);
        // The icon is the largest square that fits the thumbnail box, centred in the cell and
        // standing on the lower edge of the box: 180 pixels for a box of 240 by 180.
        const float side = std::min(box.right - box.left, box.bottom - box.top);
        const float left = c.left + ((c.right - c.left) - side) / 2.0f;
        return D2D1_RECT_F{left, box.bottom - side, left + side, box.bottom};
    }
    const float left = c.left + 8.0f * scale;
    const float top = c.top + ((c.bottom - c.top) - icon_size) / 2.0f;
    return D2D1_RECT_F{left, top, left + icon_size, top + icon_size};
}

D2D1_RECT_F ItemLayout::NameRect(int32_t i) const {
    if (!IsItem(*this, i)) return D2D1_RECT_F{};
    const D2D1_RECT_F c = ItemRect(i);
    const float s = scale;
    if (IsLargeIconMode(mode)) {
        const D2D1_RECT_F box = ThumbnailRect(i);
        // The name starts 6 DIP below the box but no lower than 4 DIP above the cell's end. For
        // large icons at scale 1 the box ends at 104, so the name runs from 110 to 148, exactly
        // the cell height.
        const float top = std::min(box.bottom + 6.0f * s, c.bottom - 4.0f * s);
        return D2D1_RECT_F{c.left + 8.0f * s, top, c.right - 8.0f * s, top + 38.0f * s};
    }
    if (mode == ViewMode::kTiles || mode == ViewMode::kContent) {
        return D2D1_RECT_F{c.left + 8.0f * s + icon_size + 10.0f * s, c.top + 7.0f * s, c.right - 8.0f * s,
                           c.top + 31.0f * s};
    }
    return D2D1_RECT_F{c.left + 8.0f * s + icon_size + 8.0f * s, c.top + s, c.right - 8.0f * s, c.bottom - s};
}

D2D1_RECT_F ItemLayout::InfoLineRect(int32_t i) const {
    if (!IsItem(*this, i) || mode == ViewMode::kSmallIcons || mode == ViewMode::kList) return D2D1_RECT_F{};
    const D2D1_RECT_F name = NameRect(i);
    const float s = scale;
    // With large icons the info line is not a separate block: it takes the lower 20 DIP of the 38
    // DIP name rectangle.
    if (IsLargeIconMode(mode)) return D2D1_RECT_F{name.left, name.top + 18.0f * s, name.right, name.bottom};
    // For a tile at scale 1 the name starts 7 below the cell's top, which puts the info line at 32
    // to 54.
    return D2D1_RECT_F{name.left, name.top + 25.0f * s, name.right, name.top + 25.0f * s + 22.0f * s};
}

namespace {

// The item at content offset y for one end of a range of a grouped layout: on a header or in a
// collapsed group the upper end takes the group's first item and the lower end its last.
int64_t GroupedItemAtOffset(const ItemLayout& layout, double y, bool upper) {
    const int32_t g = layout.GroupAtOffset(y);
    const ListGroup& group = (*layout.groups)[static_cast<size_t>(g)];
    const double d = y - layout.group_tops[static_cast<size_t>(g)] - layout.group_header_height;
    const int64_t first = group.first_row;
    const int64_t count = std::max(group.row_count, 0);
    // The wide answer for a header or a collapsed group can only make the range larger, so no item
    // in view is left out.
    if (group.collapsed || d < 0.0 || !(layout.cell_height > 0.0f)) return upper ? first : first + count - 1;
    const double row = std::floor(d / layout.cell_height);
    // An offset beyond the group's last row stays at that row. The cap of 4.0e18 keeps the
    // conversion to int64_t within its range.
    return first + std::min(static_cast<int64_t>(std::min(row, 4.0e18)), count - 1);
}

std::pair<int32_t, int32_t> GroupedRange(const ItemLayout& layout, double upper, double lower) {
    const int64_t first = GroupedItemAtOffset(layout, upper, true);
    // One item of margin is added on each side and cut to the list: items 5 to 9 become 4 to 10.
    const int64_t last = GroupedItemAtOffset(layout, lower, false);
    return Range(std::max<int64_t>(first - 1, 0),
                 std::min<int64_t>(last + 1, static_cast<int64_t>(layout.item_count) - 1));
}

// Lines of the given size between two offsets along the scroll axis, one line of margin each side.
std::pair<int32_t, int32_t> LineRange(double first_line, double last_line, int64_t per_line, uint64_t count) {
    const double top = std::max(first_line - 1.0, 0.0);
    const double end = (std::max(last_line + 1.0, 0.0) + 1.0) * static_cast<double>(per_line);
    const double first = top * static_cast<double>(per_line);
    const double last = std::min(end, static_cast<double>(count)) - 1.0;
    if (first > last) return {-1, -1};
    return Range(static_cast<int64_t>(std::min(first, 4.0e18)), static_cast<int64_t>(last));
}

}  // namespace

std::pair<int32_t, int32_t> ItemLayout::VisibleRange() const {
    if (item_count == 0) return {-1, -1};
    if (groups != nullptr) {
        const double extent = std::max(area.bottom - area.top, 0.0f);
        return GroupedRange(*this, scroll_y, scroll_y + extent);
    }
    if (column_major) {
        if (!(cell_width > 0.0f)) return {0, ClampIndex(static_cast<int64_t>(item_count) - 1, item_count)};
        const double extent = std::max(area.right - area.left, 0.0f);
        const double first_column = std::floor(scroll_x / cell_width);
        const double last_column = std::floor((scroll_x + extent) / cell_width);
        // One column of margin on either side. With 12 rows, columns of 220, a scroll of 500 and a
        // width of 600, columns 2 to 5 show, and a long list gives items 12 to 83.
        const double top = std::max(first_column - 1.0, 0.0) * rows;
        const double end = (std::min(last_column + 1.0, static_cast<double>(columns) - 1.0) + 1.0) * rows;
        const double last = std::min(end, static_cast<double>(item_count)) - 1.0;
        if (top > last) return {-1, -1};
        return Range(static_cast<int64_t>(top), static_cast<int64_t>(last));
    }
    if (!(cell_height > 0.0f)) return {0, ClampIndex(static_cast<int64_t>(item_count) - 1, item_count)};
    const double extent = std::max(area.bottom - area.top, 0.0f);
    const double first_line = std::floor(scroll_y / cell_height);
    const double last_line = std::floor((scroll_y + extent) / cell_height);
    const double top = std::max(first_line - 1.0, 0.0) * columns;
    const double last = std::min((last_line + 2.0) * columns, static_cast<double>(item_count)) - 1.0;
    if (top > last) return {-1, -1};
    return Range(static_cast<int64_t>(top), static_cast<int64_t>(last));
}

// The span is given in window pixels along the scroll axis: x for the column-wise list, y for the
// other modes. A reversed span or a NaN gives (-1, -1).
std::pair<int32_t, int32_t> ItemLayout::ItemRangeInSpan(float a, float b) const {
    if (!(a <= b) || item_count == 0) return {-1, -1};
    if (groups != nullptr) {
        const double upper = std::clamp(static_cast<double>(a) - area.top + scroll_y, 0.0, content_height);
        // Clamped from upper on, so that the two ends stay in order and both fall on a group.
        const double lower = std::clamp(static_cast<double>(b) - area.top + scroll_y, upper, content_height);
        return GroupedRange(*this, upper, lower);
    }
    const double size = column_major ? cell_width : cell_height;
    const int64_t per_line = column_major ? rows : columns;
    if (!(size > 0.0) || per_line < 1) return Range(0, static_cast<int64_t>(item_count) - 1);
    const double origin = column_major ? area.left : area.top;
    const double scroll = column_major ? scroll_x : scroll_y;
    const double first_line = std::floor((a - origin + scroll) / size);
    const double last_line = std::floor((b - origin + scroll) / size);
    return LineRange(first_line, last_line, per_line, item_count);
}

int32_t ItemLayout::StepIndex(int32_t current, int32_t dx, int32_t dy) const {
    if (item_count == 0) return -1;
    const int32_t start = ClampIndex(current, item_count);
    if (groups == nullptr) {
        // In the list dx moves by a whole column and dy by one item; elsewhere dy moves by a line.
        // With 4 columns, item 5 and dy = 1 give 9. A step past either end lands on the first or
        // last item.
        const int64_t step = column_major ? int64_t{dx} * rows + dy : dx + int64_t{dy} * columns;
        return ClampIndex(start + step, item_count);
    }
    if (visible_grouped_items == 0) return start;
    // The position among the items that show: collapsed groups before the item take no room, and
    // an item inside a collapsed group stands where that group's first item would.
    const std::vector<ListGroup>& bands = *groups;
    const size_t home = GroupOfItem(bands, start);
    int64_t hidden = 0;
    for (size_t g = 0; g < home; ++g) {
        if (bands[g].collapsed) hidden += std::max(bands[g].row_count, 0);
    }
    const int64_t own = bands[home].collapsed ? bands[home].first_row : start;
    // A position counts only the rows that show, and dx and dy both move along this one sequence.
    // With rows 0 to 2 open, 3 to 7 collapsed and 8 on open, a step down from 2 gives position 3;
    // the walk below takes off the 3 open rows, skips the collapsed group and arrives at item 8.
    int64_t position = own - hidden - bands.front().first_row + int64_t{dx} + dy;
    position = std::clamp<int64_t>(position, 0, int64_t{visible_grouped_items} - 1);
    for (const ListGroup& group : bands) {
        if (group.collapsed) continue;
        const int64_t count = std::max(group.row_count, 0);
        if (position < count) return ClampIndex(group.first_row + position, item_count);
        position -= count;
    }
    return start;
}

int32_t ItemLayout::PageItemCount() const {
    if (column_major) return std::max(rows, 1);
    if (!(cell_height > 0.0f)) return std::max(columns, 1);
    // A page is one line less than fits, so that one line stays in view as a guide. With a height
    // of 500, lines of 148 and 4 columns, 3 lines fit and the step is 8 items.
    const int64_t lines = static_cast<int64_t>(std::floor((area.bottom - area.top) / cell_height)) - 1;
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(lines, 1) * columns, INT32_MAX));
}

// Content that fits gives 0, not a negative limit.
double ItemLayout::MaxScrollX() const { return std::max(content_width - (area.right - area.left), 0.0); }

double ItemLayout::MaxScrollY() const { return std::max(content_height - (area.bottom - area.top), 0.0); }

int32_t ItemLayout::GroupCount() const { return groups == nullptr ? 0 : static_cast<int32_t>(groups->size()); }

int32_t ItemLayout::GroupAtOffset(double y) const {
    if (groups == nullptr) return -1;
    if (group_tops.empty()) return 0;
    // The tops ascend because each group adds at least its header. With tops 0 and 118, offset 117
    // is in group 0 and 118 in group 1; an offset past the end stays with the last group.
    auto after = std::upper_bound(group_tops.begin(), group_tops.end(), y);
    return after == group_tops.begin() ? 0 : static_cast<int32_t>(after - group_tops.begin()) - 1;
}

// Looks only at headers in their scrolled place; the strip of StickyGroupHeader is not considered.
int32_t ItemLayout::GroupHeaderAt(float x, float y) const {
    if (groups == nullptr || !Inside(area, x, y)) return -1;
    const double offset = static_cast<double>(y) - area.top + scroll_y;
    const int32_t g = GroupAtOffset(offset);
    return offset - group_tops[static_cast<size_t>(g)] < group_header_height ? g : -1;
}

D2D1_RECT_F ItemLayout::GroupHeaderRect(int32_t g) const {
    if (groups == nullptr || g < 0 || static_cast<size_t>(g) >= group_tops.size()) return D2D1_RECT_F{};
    // Not clipped to the area, so a header that is scrolled away gets a rectangle outside it.
    const double top = group_tops[static_cast<size_t>(g)] + area.top - scroll_y;
    return ToRect(Cell{area.left, top, area.right, top + group_header_height});
}

int32_t ItemLayout::StickyGroupHeader(D2D1_RECT_F* strip) const {
    if (groups == nullptr || group_tops.empty()) return -1;
    const int32_t g = GroupAtOffset(scroll_y);
    // A header whose top is exactly at or below the upper edge shows in its own place and needs no
    // copy. In that case strip is left untouched.
    if (group_tops[static_cast<size_t>(g)] >= scroll_y) return -1;
    if (strip != nullptr) {
        double top = area.top;
        if (static_cast<size_t>(g) + 1 < group_tops.size()) {
            const double next = area.top + group_tops[static_cast<size_t>(g) + 1] - scroll_y;
            // The next header pushes the strip up as it arrives: with headers of 34 and the next
            // one 20 below the area's top, the strip starts 14 above it. The last group has
            // nothing to push it and stays at the top.
            top = std::min(next - group_header_height, static_cast<double>(area.top));
        }
        *strip = ToRect(Cell{area.left, top, area.right, top + group_header_height});
    }
    return g;
}

}  // namespace quorl::ui
