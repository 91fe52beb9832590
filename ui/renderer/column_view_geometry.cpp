// The column view's geometry as the renderer draws it: the pane's column layout, the ancestor
// strip's scroll bar, each column's list and scroll, and what a point of the column area hits.

#include <algorithm>
#include <cmath>

#include "ui/view_model/column_view_layout.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"

namespace quorl::ui {

namespace {

// A column's title above its list and the padding below it.
constexpr float kColumnViewGeometryColumnTitleDip = 28.0f;
// With the 28 DIP title this leaves 34 DIP of a column outside its list; ColumnListViewport
// subtracts both, so a column 634 pixels high at scale 1 shows 600 pixels of rows.
constexpr float kColumnBottomPadDip = 6.0f;
// How far from a divider a point still takes it.
constexpr float kDividerSlackDip = 4.0f;

// The left and top edges belong to the rectangle, the right and bottom ones do not, so a point on
// the edge shared by two columns falls in one of them only.
bool Contains(const D2D1_RECT_F& r, float x, float y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }

bool IsEmpty(const D2D1_RECT_F& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

D2D1_RECT_F SlotRect(const ColumnSlot& slot) { return D2D1_RECT_F{slot.left, slot.top, slot.right, slot.bottom}; }

// A column whose rows pointer is null counts as empty, which gives it no scroll range and no entry
// to hit.
size_t RowCount(const ColumnView& column) { return column.rows ? column.rows->size() : 0; }

}  // namespace

ColumnViewLayout MainRenderer::LayoutColumnView(const PaneView& view, const D2D1_RECT_F& pane) const {
    if (!view.column_view || !view.column_view_ready) {
        ColumnViewLayout invalid;
        invalid.list_rect = pane;
        return invalid;
    }
    return ui::LayoutColumnView(pane, pane.top + paneHeaderHeight, view.ColumnCount(), view.HasPreviewColumn(),
                                view.column_widths, scale, view.column_scroll);
}

bool MainRenderer::ColumnStripScrollbar(const ColumnViewLayout& layout, D2D1_RECT_F& track, D2D1_RECT_F& thumb) const {
    // The comparisons are negated so that NaN fails them too. Past this line both divisors used
    // below, max_scroll and total_width, are above zero.
    if (!layout.valid || !(layout.max_scroll > 0.0f) || !(layout.total_width > 0.0f)) return false;
    const float s = scale;
    const D2D1_RECT_F& strip = layout.strip_rect;
    const D2D1_RECT_F bar{strip.left + 4.0f * s, strip.bottom - 12.0f * s, strip.right - 4.0f * s, strip.bottom - 2.0f * s};
    const float track_width = bar.right - bar.left;
    if (!(track_width > 0.0f)) return false;
    // The thumb keeps a grip of 32 DIP, but never outgrows its track.
    const float strip_width = strip.right - strip.left;
    const float length = std::min(track_width, std::max(32.0f * s, strip_width * track_width / layout.total_width));
    // The thumb travels only the part of the track it does not cover. With a strip of 608 pixels,
    // a track of 600 and columns of 1216 in total, it is 300 long, and half of the maximum scroll
    // puts it 150 from the track's left end.
    const float left = bar.left + layout.scroll_offset / layout.max_scroll * (track_width - length);
    track = bar;
    thumb = D2D1_RECT_F{left, bar.top, left + length, bar.bottom};
    return true;
}

float MainRenderer::ColumnListViewport(const D2D1_RECT_F& column) const {
    return std::max(column.bottom - column.top - (kColumnViewGeometryColumnTitleDip + kColumnBottomPadDip) * scale, 0.0f);
}

float MainRenderer::ColumnMaxScroll(const ColumnView& column, float viewport) const {
    const float content = static_cast<float>(RowCount(column)) * rowHeight;
    return std::max(content - std::max(viewport, 0.0f), 0.0f);
}

// The stored scroll is in DIP and the result in pixels. While the column follows its selection the
// stored value is ignored and the selected row is centred: row 20 of 30 pixels in a viewport of
// 300 gives 600 - 135 = 465. The clamp then keeps the first and last rows from leaving a gap.
float MainRenderer::ColumnScrollOffset(const ColumnView& column, float viewport) const {
    float desired = column.scroll * scale;
    if (column.follow_selection) {
        desired = column.selected_row < 0
                      ? 0.0f
                      : static_cast<float>(column.selected_row) * rowHeight - (viewport - rowHeight) / 2.0f;
    }
    return std::clamp(desired, 0.0f, ColumnMaxScroll(column, viewport));
}

// The tests run from the smallest target to the largest, because the scroll bar and the dividers'
// slack both lie over the columns. Testing the columns first would leave neither of them reachable
// there.
bool MainRenderer::HitTestColumnView(const PaneView& view, const D2D1_RECT_F& pane, float x, float y,
                                     HitResult& out) const {
    const ColumnViewLayout layout = LayoutColumnView(view, pane);
    if (!layout.valid) return false;
    const float s = scale;
    const D2D1_RECT_F& strip = layout.strip_rect;
    const bool has_strip = !IsEmpty(strip);

    D2D1_RECT_F track{};
    D2D1_RECT_F thumb{};
    // The bar is taken from 2 DIP above its track down to the strip's bottom edge, a larger target
    // than what is drawn. The index tells the thumb (1) from the bare track (0).
    if (ColumnStripScrollbar(layout, track, thumb) && track.left <= x && x < track.right &&
        track.top - 2.0f * s <= y && y < strip.bottom) {
        out.element = ElementId::ColumnViewStrip;
        out.index = thumb.left <= x && x < thumb.right ? 1 : 0;
        out.sub_index = -1;
        return true;
    }

    // An ancestor's divider is its right edge, taken only where the strip shows it; the preview
    // column's is its left edge.
    for (const ColumnSlot& slot : layout.slots) {
        if (!(slot.top <= y && y < slot.bottom)) continue;
        const bool preview = slot.index == kPreviewColumnIndex;
        const float edge = preview ? slot.left : slot.right;
        if (!preview && has_strip && (edge < strip.left || edge > strip.right + 0.5f)) continue;
        if (std::fabs(x - edge) <= kDividerSlackDip * s) {
            out.element = ElementId::ColumnViewDivider;
            out.index = -1;
            out.sub_index = slot.index;
            return true;
        }
    }

    for (const ColumnSlot& slot : layout.slots) {
        const D2D1_RECT_F rect = SlotRect(slot);
        if (!Contains(rect, x, y)) continue;
        // An ancestor's slot can be scrolled partly out of the strip, and that part must not
        // answer for what is shown in its place.
        if (slot.index != kPreviewColumnIndex && has_strip && !(strip.left <= x && x < strip.right)) continue;
        out.element = ElementId::ColumnViewColumn;
        out.index = -1;
        out.sub_index = slot.index;
        if (const ColumnView* column = view.ColumnAt(slot.index)) {
            const float list_top = slot.top + kColumnViewGeometryColumnTitleDip * s;
            const float viewport = ColumnListViewport(rect);
            if (list_top <= y && y < list_top + viewport && rowHeight > 0.0f) {
                // Scroll and point are added in pixels before the division: scrolled by 45, a
                // point 20 below the list's top with rows of 30 gives 65 / 30, so row 2. A point
                // below the last row stays a hit on the column, with index -1, as do the title and
                // the bottom padding.
                const double row = std::floor((ColumnScrollOffset(*column, viewport) + (y - list_top)) / rowHeight);
                if (row >= 0.0 && row < static_cast<double>(RowCount(*column))) {
                    out.element = ElementId::ColumnViewEntry;
                    out.index = static_cast<int32_t>(row);
                }
            }
        }
        return true;
    }
    return false;
}

}  // namespace quorl::ui
