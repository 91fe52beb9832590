// The pane geometry queries of the input code and the window's hit test. Each lays the pane out
// again with the same item layout that its drawing uses.

#include "ui/renderer/pane_geometry.h"

#include "ui/view_model/group_texts.h"

#include "ui/graphics/compositor.h"
#include "ui/view_model/item_layout.h"
#include "ui/view_model/pane_bands.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/row_tags.h"
#include "ui/view_model/row_name_line.h"
#include "ui/graphics/text_formats.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorl::ui {
namespace {

// Answers where things lie in a pane by going from the pane to its body, from there to the content
// below the bars and headers, and then to an ItemLayout built from the view's current scroll
// offsets. Nothing is kept between calls, so an answer holds only until the view, the pane or the
// scale changes. Rectangles are in pixels, while row heights stay in DIP until the layout is
// built. Two numberings meet here: a position counts rows as displayed and is what ItemLayout
// uses, while a source index names the row in the view's data. PaneViewSourceIndex and
// PaneViewVisibleIndex convert between them.
bool IsDetails(const PaneView& view) { return view.view_mode == ViewMode::kDetails; }

bool IsIconMode(ViewMode mode) {
    return mode == ViewMode::kExtraLargeIcons || mode == ViewMode::kLargeIcons || mode == ViewMode::kMediumIcons;
}

// The width of the first Name column of a layout; 0 when it has none.
float NameWidth(const DetailsColumns& columns) {
    // The count is limited to the arrays' capacity before it is used to index them.
    for (int32_t c = 0; c < std::clamp(columns.count, 0, kMaxDetailsColumns); ++c) {
        const auto k = static_cast<size_t>(c);
        if (columns.kinds[k] == DetailsColumnKind::kName) return columns.widths[k];
    }
    return 0.0f;
}

// The width of `k` tag dots side by side, and stacked.
float DotsSideBySide(int32_t k, float s) {
    // Dots of 8 DIP with 4 DIP between them: three take 32 pixels at scale 1. Callers must pass at
    // least 1, as 0 would give a negative width.
    return static_cast<float>(k - 1) * 4.0f * s + static_cast<float>(k) * 8.0f * s;
}
// Each dot after the first adds 52 percent of its 8 DIP, because the dots overlap: three take
// 16.32 pixels at scale 1. As above, `k` has to be at least 1.
float DotsStacked(int32_t k, float s) { return static_cast<float>(k - 1) * 8.0f * s * 0.52f + 8.0f * s; }

}  // namespace

// Column view narrows the body to its current list, but only once it is ready; until then the list
// uses the whole pane.
D2D1_RECT_F PaneBodyRect(const MainRenderer& renderer, const PaneView& view, const D2D1_RECT_F& pane) {
    if (!view.column_view || !view.column_view_ready) return pane;
    return renderer.LayoutColumnView(view, pane).list_rect;
}

std::wstring PaneRowPath(const PaneView& view, const std::wstring& name) { return JoinRowPath(view.address, name); }

D2D1_RECT_F MainRenderer::ContentRectFromBody(const D2D1_RECT_F& pane, float barsHeight, ViewMode mode) const {
    D2D1_RECT_F area = pane;
    // Limited to the pane's bottom, so that a pane shorter than its bars and headers yields an
    // empty area and not an inverted one. The column header takes room in details mode only.
    area.top = std::min(pane.top + barsHeight + paneHeaderHeight +
                            (mode == ViewMode::kDetails ? columnHeaderHeight : 0.0f),
                        pane.bottom);
    return area;
}

D2D1_RECT_F MainRenderer::PaneContentRect(const PaneView& view, const D2D1_RECT_F& pane) const {
    // The bands are as wide as the list they stand over: in column view the current list.
    const D2D1_RECT_F body = PaneBodyRect(*this, view, pane);
    return ContentRectFromBody(body, view.BarsHeight(scale, body.right - body.left, compositor), view.view_mode);
}

// The result is in DIP. Details rows that carry content results or secondary texts are at least 36
// DIP high, whatever the setting; the other modes use the setting as it is.
float MainRenderer::PaneRowHeightDip(const PaneView& view) const {
    const float base = rowHeightSettingDip;
    if (!IsDetails(view)) return base;
    if (view.content_results || view.has_secondary_texts) return std::max(36.0f, base);
    return base;
}

// Also in DIP, despite taking a pixel rectangle: the rectangle is needed to lay out the columns
// and see whether the path column is hidden at this width. Search-like details rows then get at
// least 42 DIP, except content results, which keep the height from PaneRowHeightDip.
float MainRenderer::PaneRowHeight(const PaneView& view, const D2D1_RECT_F& content) const {
    const float height = PaneRowHeightDip(view);
    if (IsDetails(view) && view.is_search_like && !view.content_results &&
        LayoutDetailsColumns(content, view).pathHidden) {
        return std::max(42.0f, height);
    }
    return height;
}

// The base of most queries here. The content has to come first, because the row height can depend
// on its width.
ItemLayout MainRenderer::PaneItemLayout(const PaneView& view, const D2D1_RECT_F& pane) const {
    const D2D1_RECT_F content = PaneContentRect(view, pane);
    return BuildItemLayout(view.view_mode, content, PaneViewRowCount(view), view.scroll_x, view.scroll_y, scale,
                           PaneRowHeight(view, content), PaneViewGroupBands(view));
}

// Gives a source index, or -1 where the point is on no item. The layout finds a position, which
// differs from the source index when the view shows its rows in another order.
int32_t MainRenderer::PaneItemAt(const PaneView& view, const D2D1_RECT_F& pane, float x, float y) const {
    const int32_t position = PaneItemLayout(view, pane).ItemAt(x, y);
    return position < 0 ? -1 : PaneViewSourceIndex(view, position);
}

// `index` goes to the layout as it is, so it is a displayed position and not the source index that
// PaneItemAt returns.
D2D1_RECT_F MainRenderer::PaneItemRect(const PaneView& view, const D2D1_RECT_F& pane, int32_t index) const {
    return PaneItemLayout(view, pane).ItemRect(index);
}

std::pair<int32_t, int32_t> MainRenderer::PaneVisibleRange(const PaneView& view, const D2D1_RECT_F& pane) const {
    return PaneItemLayout(view, pane).VisibleRange();
}

double MainRenderer::PaneMaxScrollY(const PaneView& view, const D2D1_RECT_F& pane) const {
    return PaneItemLayout(view, pane).MaxScrollY();
}

double MainRenderer::PaneMaxScrollX(const PaneView& view, const D2D1_RECT_F& pane) const {
    return PaneItemLayout(view, pane).MaxScrollX();
}

// Returns false when everything fits. `maximum` is set even then, but `track` and `thumb` are left
// as they were, so callers must not read them after false.
bool MainRenderer::PaneScrollbar(const PaneView& view, const D2D1_RECT_F& pane, D2D1_RECT_F& track, D2D1_RECT_F& thumb,
                                 double& maximum) const {
    const D2D1_RECT_F content = PaneContentRect(view, pane);
    const ItemLayout layout = PaneItemLayout(view, pane);
    maximum = layout.MaxScrollY();
    const double v = content.bottom - content.top;
    const double c = layout.content_height;
    const double m = layout.cell_height;
    // Besides hiding the bar, this keeps both divisions below from dividing by zero.
    if (!(c > v && v > 0.0)) return false;
    // The thumb's share of the track is the visible share of the content, but at least one cell
    // and at most the track. With 600 pixels visible of 2400 it is 150 long; at scroll offset 900
    // the ratio is 0.5 and the thumb starts 225 down. The order of min and max matters where a
    // cell is taller than the view: the track's length wins.
    const double length = std::min(std::max(v * v / c, m), v);
    const double ratio = std::clamp(view.scroll_y / (c - v), 0.0, 1.0);
    const float offset = static_cast<float>((v - length) * ratio);
    const float left = content.right - 14.0f * scale;
    track = D2D1_RECT_F{left, content.top, content.right, content.bottom};
    thumb = D2D1_RECT_F{left, content.top + offset, content.right, content.top + offset + static_cast<float>(length)};
    return true;
}

// Collects the source indices of the items that overlap `rect`. The output is cleared first, so an
// empty rectangle leaves an empty list and not the previous result.
void MainRenderer::PaneItemsInRect(const PaneView& view, const D2D1_RECT_F& pane, const D2D1_RECT_F& rect,
                                   std::vector<int32_t>& out) const {
    out.clear();
    if (!(rect.left < rect.right) || !(rect.top < rect.bottom)) return;
    const ItemLayout layout = PaneItemLayout(view, pane);
    // Narrows the search to the items along the layout's main direction, horizontal for
    // column-major layouts and vertical for the rest, so that a long list is not tested item by
    // item.
    const auto [first, last] = layout.column_major ? layout.ItemRangeInSpan(rect.left, rect.right)
                                                   : layout.ItemRangeInSpan(rect.top, rect.bottom);
    if (first < 0) return;
    for (int32_t i = first; i <= last; ++i) {
        const D2D1_RECT_F q = layout.ItemRect(i);
        // The range covers one direction only, so each item is tested in both. The comparisons are
        // strict: an item that merely touches the rectangle's edge is left out, and so is a row
        // without height.
        if (!(q.top < q.bottom) || !(rect.left < q.right) || !(q.left < rect.right) || !(rect.top < q.bottom) ||
            !(q.top < rect.bottom)) {
            continue;
        }
        const int32_t source = PaneViewSourceIndex(view, i);
        if (source >= 0) out.push_back(source);
    }
}

// Takes a displayed position and hands it to the layout unconverted.
int32_t MainRenderer::PaneNeighbourItem(const PaneView& view, const D2D1_RECT_F& pane, int32_t index, int32_t dx,
                                    int32_t dy) const {
    return PaneItemLayout(view, pane).StepIndex(index, dx, dy);
}

int32_t MainRenderer::PanePageSize(const PaneView& view, const D2D1_RECT_F& pane) const {
    return PaneItemLayout(view, pane).PageItemCount();
}

// `index` is a displayed position and `rowHeightPx` is in pixels, unlike the DIP heights above.
// The layout is built without groups, so for a grouped view the caller has to correct the vertical
// place, as PointOnItemName does.
D2D1_RECT_F MainRenderer::PaneNameRect(const D2D1_RECT_F& body, int32_t index, double scrollY, float barsHeight,
                                       ViewMode mode, double scrollX, uint64_t count, const std::array<float, 5>& saved,
                                       bool multiFolder, const std::array<float, 4>& multiFolderSaved,
                                       float rowHeightPx) const {
    const float s = scale;
    const D2D1_RECT_F content = ContentRectFromBody(body, barsHeight, mode);
    if (mode != ViewMode::kDetails) {
        return BuildItemLayout(mode, content, count, scrollX, scrollY, s, rowHeightSettingDip, nullptr).NameRect(index);
    }
    // The name starts where the rows draw it, after the row's gutter and icon; it ends where the
    // Name column's text ends.
    const float rowDip = rowHeightPx > 0.0f && s > 0.0f ? rowHeightPx / s : rowHeightSettingDip;
    D2D1_RECT_F name = BuildItemLayout(mode, content, count, scrollX, scrollY, s, rowDip, nullptr).NameRect(index);
    const DetailsColumns columns = ComputeDetailsColumns(content, saved, multiFolder, multiFolderSaved);
    // At least 40 DIP remain for the name, even where its column is narrower than that.
    name.right = std::max(columns.left + NameWidth(columns) - nameInset, name.left + 40.0f * s);
    return name;
}

// Tests the drawn text and not the whole name cell, so a point in the empty space beside a short
// name gives false. It repeats the steps that place the text: the name's box, the room left by tag
// dots, the shortened name and, for icons, the centring.
bool MainRenderer::PointOnItemName(const PaneView& view, const D2D1_RECT_F& pane, int32_t source, float x,
                                   float y) const {
    if (!compositor || !compositor->dwriteFactory || source < 0) return false;
    const int32_t position = PaneViewVisibleIndex(view, source);
    if (position < 0) return false;
    const RowPresentation& row = view.RowPresentation(source);
    if (row.name.empty()) return false;
    const float s = scale;
    const D2D1_RECT_F body = PaneBodyRect(*this, view, pane);
    const float bars = view.BarsHeight(s, body.right - body.left, compositor);
    const D2D1_RECT_F content = ContentRectFromBody(body, bars, view.view_mode);
    const float rowHeight = PaneRowHeight(view, content);
    D2D1_RECT_F name = PaneNameRect(body, position, view.scroll_y, bars, view.view_mode, view.scroll_x,
                                    PaneViewRowCount(view), view.column_layout.fractions, view.is_search_like,
                                    view.column_layout.search_fractions, rowHeight * s);
    // PaneNameRect knows nothing of group headers, so the vertical place is taken from a grouped
    // layout and the name is centred in its row again. A row with practically no height there
    // cannot be hit.
    if (const std::vector<ListGroup>* groups = PaneViewGroupBands(view)) {
        const ItemLayout grouped = BuildItemLayout(view.view_mode, content, PaneViewRowCount(view), view.scroll_x,
                                                   view.scroll_y, s, rowHeight, groups);
        const D2D1_RECT_F item = grouped.ItemRect(position);
        if (item.bottom - item.top < 0.5f) return false;
        const float height = name.bottom - name.top;
        name.top = item.top + std::max((item.bottom - item.top - height) / 2.0f, 0.0f);
        name.bottom = name.top + height;
    }
    if (view.view_mode == ViewMode::kDetails) {
        // The drawn Name column may be fitted to the texts, the saved layout not.
        name.right += NameWidth(LayoutDetailsColumns(body, view)) -
                      NameWidth(ComputeDetailsColumns(body, view.column_layout.fractions, view.is_search_like,
                                                      view.column_layout.search_fractions));
    }
    const int32_t tags = TagsOfRow(view, source, row).count;
    const float boxWidth = name.right - name.left;
    float room = std::max(boxWidth, 0.0f);
    float dots = 0.0f;
    if (tags > 0) {
        dots = DotsStacked(tags, s);
        // Room is first reserved for stacked dots, the narrower arrangement, with 4 DIP before
        // them. At least 24 DIP stay for the name, however many tags there are.
        room = std::max(room - dots - 4.0f * s, 24.0f * s);
    }
    IDWriteTextFormat* format = compositor->secondaryFormat.Get();
    const std::wstring shown = EllipsizeName(compositor, format, row.name, room);
    const float w = CachedTextWidth(compositor, format, shown);
    float left = name.left;
    if (IsIconMode(view.view_mode)) {
        // Dots stand side by side when the shortened name leaves enough room, with half a pixel of
        // tolerance. In a box of 100 at scale 1, a name 40 wide leaves 56, enough for three dots
        // of 32 in all. Name, gap and dots then take 76, so the text starts 12 from the box's
        // left.
        if (tags > 0 && std::max(boxWidth - w - 4.0f * s, 0.0f) + 0.5f >= DotsSideBySide(tags, s)) {
            dots = DotsSideBySide(tags, s);
        }
        left += std::max((boxWidth - ((dots > 0.0f ? dots + 4.0f * s : 0.0f) + w)) / 2.0f, 0.0f);
    }
    // The text gets 2 DIP of tolerance at either side and none above or below.
    return left - 2.0f * s <= x && x < left + w + 2.0f * s && name.top <= y && y < name.bottom;
}

// Takes the content rectangle, already without bars and headers, and a source index. An empty
// rectangle means there is no place for the box: no compositor, or a row that is not displayed.
D2D1_RECT_F MainRenderer::RenameBoxRect(const PaneView& view, const D2D1_RECT_F& content, int32_t source) const {
    if (!compositor || !compositor->dwriteFactory || source < 0) return D2D1_RECT_F{};
    const int32_t position = PaneViewVisibleIndex(view, source);
    if (position < 0) return D2D1_RECT_F{};
    const float s = scale;
    const ViewMode mode = view.view_mode;
    const bool details = mode == ViewMode::kDetails;
    const bool icons = IsIconMode(mode);
    const ItemLayout layout = BuildItemLayout(mode, content, PaneViewRowCount(view), view.scroll_x, view.scroll_y, s,
                                              PaneRowHeight(view, content), PaneViewGroupBands(view));
    const D2D1_RECT_F name = layout.NameRect(position);
    const float nameWidth = name.right - name.left;
    const float y = name.top;
    float e = std::max(name.bottom - name.top, 1.0f);
    float x = name.left;

    float limit = name.right;
    if (details) {
        const DetailsColumns columns = LayoutDetailsColumns(content, view);
        limit = (columns.count >= 2 ? columns.left + NameWidth(columns) : columns.left) - 4.0f * s;
    }
    const RowPresentation& row = view.RowPresentation(source);
    IDWriteTextFormat* format = compositor->bodyFormat.Get();
    const int32_t tags = TagsOfRow(view, source, row).count;
    if (icons && tags > 0) {
        const float w = CachedTextWidth(compositor, format, row.name);
        e = std::min(24.0f * s, e);
        const float sideBySide = DotsSideBySide(tags, s);
        const float dots =
            std::max(nameWidth - w - 4.0f * s, 0.0f) + 0.5f >= sideBySide ? sideBySide : DotsStacked(tags, s);
        x = name.left + std::max((nameWidth - std::min(4.0f * s + w + dots, nameWidth)) / 2.0f, 0.0f);
    }

    // The box for icons has to stay 4 DIP inside the content at both sides. The right bound is
    // kept at least 40 DIP from the left one, so that the limits cannot cross in a very narrow
    // pane.
    const float u = content.left + 4.0f * s;
    const float bound = std::max(content.right - 4.0f * s, u + 40.0f * s);
    float width = std::max(limit - x, 40.0f * s);
    // For the row being renamed the text typed so far is measured, so the box follows the editing.
    const std::wstring& text = source == view.rename_row ? view.rename_text : row.name;
    float height = 0.0f;
    if (icons) {
        const D2D1_RECT_F item = layout.ItemRect(position);
        const float most = std::max(std::min(bound - u, item.right - item.left), 40.0f * s);
        const float textWidth = format ? CachedTextWidth(compositor, format, text) : 0.0f;
        const float wanted = std::ceil(6.0f * s + textWidth + 5.0f + 4.0f * s);
        // As wide as the text wants, from 48 DIP up to the item's width. In an item 120 wide at
        // scale 1, a text of 80 wants 95 and gets it, one of 200 gets 120 and wraps, and one of 20
        // gets 48.
        width = most < wanted ? most : std::max(wanted, std::min(most, 48.0f * s));
        // Centred on the item and pushed back inside the bounds. The left bound is applied last,
        // so it wins if both cannot be met.
        x = std::max(u, std::min((item.left + item.right) / 2.0f - width / 2.0f, bound - width));
        if (compositor->wrapFormat) {
            float textHeight = 18.0f * s;
            DWRITE_TEXT_METRICS metrics{};
            // Measured at the width left inside the box, so the height grows with each wrapped
            // line. If measuring fails, the 18 DIP set above give a box of 24 DIP.
            if (IDWriteTextLayout* wrapped = fluent::GetMeasureLayout(compositor, compositor->wrapFormat.Get(), text,
                                                                      std::max(width - 6.0f * s - 5.0f, 1.0f));
                wrapped && SUCCEEDED(wrapped->GetMetrics(&metrics))) {
                textHeight = metrics.height;
            }
            height = std::max(std::ceil(textHeight) + 6.0f * s, 24.0f * s);
        } else {
            height = std::max(std::min(e, 30.0f * s), 22.0f * s);
        }
    } else {
        // A name in details mode keeps to its column. In the other modes without large icons the
        // box widens to at least 360 DIP, as far as the content's right bound allows.
        if (!details) width = std::max(std::min(bound - x, std::max(360.0f * s, width)), 40.0f * s);
        height = std::max(std::min(e, 30.0f * s), 22.0f * s);
    }
    return D2D1_RECT_F{x, y, x + width, y + height};
}

// A square of 32 DIP, 8 DIP from the pane's right edge. The next two buttons step left by 34 DIP
// each, which leaves 2 DIP between neighbours.
D2D1_RECT_F MainRenderer::PaneHeaderEndButtonRect(const D2D1_RECT_F& pane) const {
    const float s = scale;
    return D2D1_RECT_F{pane.right - 40.0f * s, pane.top + 4.0f * s, pane.right - 8.0f * s, pane.top + 36.0f * s};
}

D2D1_RECT_F MainRenderer::PaneHeaderSecondButtonRect(const D2D1_RECT_F& pane) const {
    const float s = scale;
    return D2D1_RECT_F{pane.right - 74.0f * s, pane.top + 4.0f * s, pane.right - 42.0f * s, pane.top + 36.0f * s};
}

D2D1_RECT_F MainRenderer::PaneHeaderThirdButtonRect(const D2D1_RECT_F& pane) const {
    const float s = scale;
    return D2D1_RECT_F{pane.right - 108.0f * s, pane.top + 4.0f * s, pane.right - 76.0f * s, pane.top + 36.0f * s};
}

// An empty rectangle means that the chip is not shown, because it has no width or the header is
// too narrow.
D2D1_RECT_F MainRenderer::PaneHeaderChipRect(const PaneView& view, const D2D1_RECT_F& pane) const {
    if (compositor == nullptr) return D2D1_RECT_F{};
    const float s = scale;
    const float width = PathChipWidth(view.path_chip, s, compositor);
    // The chip keeps 8 DIP from the view buttons and leaves the title at least 64 DIP of the header.
    const float limit = PaneHeaderThirdButtonRect(pane).left - 8.0f * s;
    if (!(width > 0.0f) || 64.0f * s + width > limit - pane.left) return D2D1_RECT_F{};
    // Beside the title, which starts 8 DIP in, with 6 DIP between them; a long title is trimmed to it.
    const float title = CachedTextWidth(compositor, compositor->titleFormat.Get(), view.title);
    // In a pane from 0 to 400 at scale 1 the limit is 284. A chip 100 wide starts at 134 after a
    // title of 120, but after a title of 250 it stops at 184 and the title has to give way.
    const float left = std::min(pane.left + 14.0f * s + title, limit - width);
    return D2D1_RECT_F{left, pane.top, left + width, pane.top + paneHeaderHeight};
}

}  // namespace quorl::ui
