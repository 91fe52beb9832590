// The pane hit test: band by band, the layout the renderer draws a pane with, and inside the row
// under the point its name line.

#include "ui/view_model/hit_test/pane_hit_test.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/graphics/compositor.h"
#include "ui/view_model/empty_state_layout.h"
#include "ui/view_model/highlight_terms.h"
#include "ui/view_model/item_layout.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_bands.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/rect_contains.h"
#include "ui/renderer/pane_geometry.h"
#include "ui/view_model/row_name_line.h"
#include "ui/view_model/row_tags.h"
#include "ui/graphics/search_highlight.h"
#include "ui/graphics/text_formats.h"

namespace quorl::ui {
namespace {

// Answers for one pane by walking its bands from the header down and returning at the first match.
// HitTestPane derives the band edges from the scale, the header height and the bar heights the
// view reports, and hands the column header, the empty list, the group headers and the inside of a
// row to helpers. The order is part of the logic: a later test relies on the earlier ones having
// returned, and overlapping targets go to whichever is tested first. The helpers write into the
// caller's result, which already carries the pane index, and the bool ones return false when the
// walk must go on.
constexpr float kNewFolderPictureRatio = 1.4222223f;

// Sets the element and index alone, so the pane number stored earlier survives; returning the same
// reference lets a caller answer in one statement.
HitResult& Answer(HitResult& result, ElementId element, int32_t index = -1) {
    result.element = element;
    result.index = index;
    return result;
}

// The sort column of a details column kind: name 0, path 4, modified 1, type 2, size 3, created 5,
// accessed 6.
int32_t SortColumnOfKind(DetailsColumnKind kind) {
    // The table is indexed by the enum's value, so its order must follow the enum's declaration:
    // value 1 gives sort column 4. A value past the end falls back to 0, the name.
    static constexpr int32_t kSortColumns[] = {0, 4, 1, 2, 3, 5, 6};
    const auto k = static_cast<size_t>(kind);
    return k < std::size(kSortColumns) ? kSortColumns[k] : 0;
}

// The details column header band: a divider within 4 DIP of a column's right edge (the last column
// has none), else the column under the point.
HitResult& HitColumnHeader(HitResult& result, const DetailsColumns& columns, const PaneView& view, float x,
                           float scale) {
    // A count of 0 is raised to 1 so that `chosen` below cannot become -1.
    const int32_t count = std::clamp(columns.count, 1, kMaxDetailsColumns);
    float edge = columns.left;
    // All dividers are tried before any column, so a point just past an edge still grabs the
    // divider. With left 10, a first width of 200 and scale 1, x from 206 to 214 is divider 0.
    // Where two grab zones overlap, the left one wins.
    for (int32_t c = 0; c + 1 < count; ++c) {
        edge += columns.widths[static_cast<size_t>(c)];
        if (std::fabs(x - edge) <= 4.0f * scale) return Answer(result, ElementId::ColumnDivider, c);
    }
    // Starting with the last column makes it answer for points right of all columns. A point left
    // of the first column gets column 0, since the first edge already lies beyond it.
    int32_t chosen = count - 1;
    edge = columns.left;
    for (int32_t c = 0; c < count; ++c) {
        edge += columns.widths[static_cast<size_t>(c)];
        if (edge > x) {
            chosen = c;
            break;
        }
    }
    const DetailsColumnKind kind = columns.kinds[static_cast<size_t>(chosen)];
    // Only content-search results sort by their folder.
    if (kind == DetailsColumnKind::kPath && !view.content_results) return Answer(result, ElementId::PaneBackground);
    result.element = ElementId::ColumnHeader;
    // `column` carries the sort number, not the column's place on screen, and `index` stays as the
    // caller had it.
    result.column = SortColumnOfKind(kind);
    return result;
}

// The buttons of an empty list: the filter's suggestions, a search's suggestions or a folder's New
// folder button. False when the point is on none of them.
bool HitEmptyState(HitResult& result, const PaneView& view, const D2D1_RECT_F& area, int32_t paneIndex, float x,
                   float y, float s) {
    // The filter takes precedence: while it has text, a miss on its buttons ends the test, and
    // neither the search suggestions nor the New folder button is tried.
    if (!view.filter_text.empty()) {
        const int32_t count = view.is_real_folder ? 2 : 1;
        const EmptyStateButtons layout = LayoutEmptyStateButtons(area, s, count);
        for (int32_t i = 0; i < layout.count; ++i) {
            const D2D1_RECT_F& button = layout.buttons[static_cast<size_t>(i)];
            // A button narrower than 40 DIP, which is 60 pixels at scale 1.5, takes no hit.
            if (button.right - button.left < 40.0f * s) continue;
            // A single button is always "Clear filter", the second of the pair.
            if (RectContains(button, x, y)) {
                // With one button, position 0 is reported as 1; with two, the position is the
                // index.
                Answer(result, ElementId::EmptyStateAction, i + (count == 1 ? 1 : 0));
                return true;
            }
        }
        return false;
    }
    if (view.is_search) {
        const int32_t count = view.search_facets.suggestion_count;
        const EmptyStateButtons layout = LayoutEmptyStateButtons(area, s, count);
        for (int32_t k = 0; k < layout.count; ++k) {
            const D2D1_RECT_F& button = layout.buttons[static_cast<size_t>(k)];
            if (button.right - button.left < 40.0f * s || !RectContains(button, x, y)) continue;
            Answer(result, ElementId::SearchSuggestion, k);
            // The layout's count bounds `k`, so `suggestion_queries` must hold at least that many
            // entries.
            result.text = view.search_facets.suggestion_queries[static_cast<size_t>(k)];
            return true;
        }
        return false;
    }
    if (view.offers_new_folder) {
        const EmptyStateLayout panel = LayoutEmptyStatePanel(area, s, true, kNewFolderPictureRatio);
        if (panel.button_shown && RectContains(panel.button, x, y)) {
            // The index is the pane here, not a button number, as the panel has a single button.
            Answer(result, ElementId::EmptyStateButton, paneIndex);
            return true;
        }
    }
    return false;
}

// The group header under the point, the pinned one first; its button sits at the right end of a
// strip at least 320 DIP wide.
bool HitGroupHeader(HitResult& result, const ItemLayout& layout, float x, float y, float s) {
    if (layout.groups == nullptr) return false;
    D2D1_RECT_F strip{};
    // StickyGroupHeader fills `strip` with the pinned header's rectangle. When the point misses
    // it, the ordinary lookup has to replace both the group and the strip, or the button below
    // would be measured on the wrong header.
    int32_t group = layout.StickyGroupHeader(&strip);
    if (group < 0 || !RectContains(strip, x, y)) {
        group = layout.GroupHeaderAt(x, y);
        if (group < 0) return false;
        strip = layout.GroupHeaderRect(group);
    }
    // The details layout has its rows' gutters already; the other modes narrow the strip alike.
    const D2D1_RECT_F narrowed = layout.mode == ViewMode::kDetails ? strip : DetailsRowsArea(strip, s);
    // The button spans 84 DIP and ends 10 DIP before the strip's right end, 5 DIP in from its top
    // and bottom. On a strip from 0 to 400 at scale 1 that is x from 306 up to, but not including,
    // 390. Elsewhere on the strip the answer is the header itself.
    const bool button = narrowed.right - narrowed.left >= 320.0f * s && x >= narrowed.right - 94.0f * s &&
                        x < narrowed.right - 10.0f * s && y >= narrowed.top + 5.0f * s &&
                        y < narrowed.bottom - 5.0f * s;
    Answer(result, button ? ElementId::GroupHeaderButton : ElementId::GroupHeader, group);
    return true;
}

// The chip of a row of the recent-changes view, null when the row has none that shows.
const PathChip* RowPathChip(const PaneView& view, int32_t row, float s, Compositor* compositor, float* width) {
    // Both early returns leave `*width` untouched, so the caller must give it a value first.
    if (!view.row_path_chips) return nullptr;
    const auto found = view.row_path_chips->find(row);
    if (found == view.row_path_chips->end()) return nullptr;
    *width = PathChipWidth(found->second, s, compositor);
    // The pointer leads into the view's own map and holds only as long as that entry does. A chip
    // measured at 0 counts as none.
    return *width > 0.0f ? &found->second : nullptr;
}

// Inside a row: its folder-size cell, its changes chip and the buttons of its name line.
HitResult& HitRowParts(HitResult& result, MainRenderer& renderer, const PaneView& view, const ItemLayout& layout,
                       const D2D1_RECT_F& content, int32_t position, int32_t row, float x, float y) {
    const float s = renderer.scale;
    Compositor* compositor = renderer.compositor;
    const ViewMode mode = layout.mode;
    const bool details = mode == ViewMode::kDetails;
    const D2D1_RECT_F item = layout.ItemRect(position);
    const D2D1_RECT_F name_box = layout.NameRect(position);
    const RowPresentation& presentation = view.RowPresentation(row);
    // Outside the details layout the columns stay at their defaults and are not read below.
    const DetailsColumns columns = details ? renderer.LayoutDetailsColumns(content, view) : DetailsColumns{};

    if (ViewModeShowsSize(mode) &&
        view.folder_size_sets[kFolderSizeOfferedSet].contains(presentation.name)) {
        D2D1_RECT_F cell = layout.InfoLineRect(position);
        if (details) {
            // The info line is no target in the details layout, so the cell starts out empty and
            // stays so when there is no size column.
            cell = D2D1_RECT_F{};
            float left = columns.left;
            for (int32_t c = 0; c < std::clamp(columns.count, 0, kMaxDetailsColumns); ++c) {
                const float width = columns.widths[static_cast<size_t>(c)];
                if (columns.kinds[static_cast<size_t>(c)] == DetailsColumnKind::kSize) {
                    // The loop only finds the size column and its width; `left` is not summed up
                    // on the way, so ColumnLeft supplies the start.
                    left = columns.ColumnLeft(DetailsColumnKind::kSize);
                    cell = D2D1_RECT_F{left, item.top, left + width, item.bottom};
                    break;
                }
            }
        }
        // The cell is answered before the name line is laid out, so it wins where the two overlap.
        if (RectContains(cell, x, y)) return Answer(result, ElementId::ItemFolderSize, row);
    }

    // The chip and button rectangles tested below come out of LayoutRowNameLine, so each of these
    // inputs can move a target.
    RowNameLineInput in;
    in.name_left = name_box.left;
    if (!presentation.detail_text.empty()) {
        const float item_height = item.bottom - item.top;
        // With a detail text the name takes only the upper part of the row. At scale 1 a row 40
        // high gives a name line of 16, one of 28 gives 26 * 0.533 = 13.9, and one of 20 would
        // give 9.6 but is held at 12. The added 0.5 lets a row of 31.6 still count as full height.
        in.name_top = item.top + s;
        in.name_height = item_height + 0.5f < 32.0f * s ? std::max((item_height - 2.0f * s) * 0.53333336f, 12.0f * s)
                                                        : 16.0f * s;
    } else {
        in.name_top = name_box.top;
        in.name_height = name_box.bottom - name_box.top;
    }
    // In the details layout the name ends at the right edge of column 0 less the inset, so the
    // name must stand in the first column.
    in.right_limit = details ? columns.left + columns.widths[0] - renderer.nameInset : name_box.right;
    in.item_top = item.top;
    in.item_bottom = item.bottom;
    in.name = presentation.name;
    in.tag_count = TagsOfRow(view, row, presentation).count;
    float chip_width = 0.0f;
    const PathChip* chip = RowPathChip(view, row, s, compositor, &chip_width);
    // The changes chip and the star label share one width in the layout, the changes chip coming
    // first. Without it the width is always set anew here: 0 for an empty label, else the measured
    // width up to 108 DIP.
    if (chip == nullptr) {
        chip_width = presentation.star_label.empty()
                         ? 0.0f
                         : std::min(renderer.painter.MeasureChipWidth(presentation.star_label), 108.0f * s);
    }
    in.chip_width = chip_width;
    in.changes_chip = chip != nullptr;
    // The filter text always supplies terms, the search query only in a search-like view.
    const std::vector<index::QueryTerm> terms =
        HighlightTerms(view.filter_text, view.is_search_like ? std::wstring_view(view.search_query) : std::wstring_view());
    in.match_ranges = FindHighlightRanges(presentation.name, terms);
    in.row_buttons = renderer.nameRowButtons;
    in.row_kind = !details ? kNameLineOutsideDetails
                           : (presentation.is_folder ? kNameLineDetailsFolder : kNameLineDetailsFile);
    // Hovering shows the star and the more button, and on a folder the open button too. The caret
    // row, when exactly one row is selected, shows the first two without hovering. A starred row
    // that is neither keeps just its star. Outside the details layout the three flags are left at
    // their defaults.
    if (details && row != view.rename_row) {
        const bool hovered = view.hover_row == row;
        const bool focus_alone = view.caret == row && view.selected_count == 1;
        in.star_shown = hovered || focus_alone || presentation.starred;
        in.more_shown = hovered || focus_alone;
        in.open_shown = hovered && presentation.is_folder;
    }
    in.compositor = compositor;
    // The compositor is used unchecked here; HitTestPane makes this call only when it exists and
    // has a DirectWrite factory.
    in.format = compositor->secondaryFormat.Get();
    in.scale = s;
    const RowNameLine line = LayoutRowNameLine(in);

    if (chip != nullptr) {
        D2D1_RECT_F chip_rect = line.chip_rect;
        // In the three larger icon modes the chip is centred at the top of the item instead of
        // following the name, with at least 6 DIP free on either side. For an item from 0 to 100
        // at scale 1 a chip measured at 120 is cut to 88 and spans 6 to 94.
        if (mode == ViewMode::kExtraLargeIcons || mode == ViewMode::kLargeIcons || mode == ViewMode::kMediumIcons) {
            const float width = std::min(chip_width, item.right - item.left - 12.0f * s);
            const float cx = (item.left + item.right) / 2.0f;
            chip_rect = D2D1_RECT_F{cx - width / 2.0f, item.top + 2.0f * s, cx + width / 2.0f, item.top + 20.0f * s};
        }
        if (RectContains(chip_rect, x, y)) return Answer(result, ElementId::ChangesPathChip, row);
    }
    // The flags are read from the finished layout, not from the request above, so a button that
    // the layout leaves out takes no hit.
    if (line.star_shown && RectContains(line.star_rect, x, y)) return Answer(result, ElementId::ItemStar, row);
    if (line.open_shown && RectContains(line.open_rect, x, y)) return Answer(result, ElementId::ItemOpenInNewTab, row);
    if (line.more_shown && RectContains(line.more_rect, x, y)) return Answer(result, ElementId::ItemMore, row);
    return Answer(result, ElementId::Item, row);
}

}  // namespace

HitResult& HitTestPane(MainRenderer& renderer, float x, float y, HitResult& result, const PaneView& view,
                       const D2D1_RECT_F& pane, int32_t paneIndex, bool active) {
    // Cleared before the first test, so a reused result carries nothing over from an earlier
    // point.
    result = HitResult{};
    result.pane = paneIndex;
    if (!RectContains(pane, x, y)) return result;

    const float s = renderer.scale;
    const float Hh = renderer.paneHeaderHeight;
    Compositor* compositor = renderer.compositor;

    // The header: the recent-changes chip beside the title, then the view buttons of the active pane.
    const D2D1_RECT_F more = renderer.PaneHeaderEndButtonRect(pane);
    const D2D1_RECT_F medium = renderer.PaneHeaderSecondButtonRect(pane);
    const D2D1_RECT_F details_button = renderer.PaneHeaderThirdButtonRect(pane);
    const D2D1_RECT_F chip = renderer.PaneHeaderChipRect(view, pane);
    // The index -1 sets the header's chip apart from a row's chip, which has the same element but
    // carries its row number.
    if (chip.right > chip.left && RectContains(chip, x, y)) return Answer(result, ElementId::ChangesPathChip, -1);
    // While the buttons are nearly faded out they are no targets, and a point on them goes on to
    // the later tests.
    if (active && view.focus_amount > 0.05f) {
        if (RectContains(details_button, x, y)) return Answer(result, ElementId::ViewDetails, paneIndex);
        if (RectContains(medium, x, y)) return Answer(result, ElementId::ViewMediumIcons, paneIndex);
        if (RectContains(more, x, y)) return Answer(result, ElementId::ViewMore, paneIndex);
    }

    // In column view the ancestor columns answer first; the rest is tested in the current list.
    if (y >= pane.top + Hh && view.column_view && view.column_view_ready) {
        HitResult column;
        if (renderer.HitTestColumnView(view, pane, x, y, column)) {
            // The assignment also overwrites the pane number, so it is set again. The separate
            // `column` keeps a miss from disturbing `result`.
            result = column;
            result.pane = paneIndex;
            return result;
        }
    }
    // The band edges below are measured from the body rectangle P, while the renderer's own
    // functions still take the whole `pane`.
    const D2D1_RECT_F P = PaneBodyRect(renderer, view, pane);
    const float W = P.right - P.left;
    const bool changes = IsChangesView(view);
    const float R = view.InfoBarHeight(W, s, compositor);
    const float band_top = P.top + Hh + R;

    // The last 4 DIP of R are a gap under the bar: with R at 52 and scale 1 the bar is 48 high. A
    // point on the bar that hits none of its buttons is not answered here and runs on through the
    // tests below.
    if (!changes && R > 0.0f && y >= P.top + Hh && y < P.top + Hh + R - 4.0f * s) {
        const D2D1_RECT_F bar{P.left + 8.0f * s, P.top + Hh, P.right - 8.0f * s, P.top + Hh + R - 4.0f * s};
        PaneInfoBar info;
        view.DescribeInfoBar(bar, paneIndex, info);
        const fluent::InfoBarLayout layout = renderer.painter.LayoutInfoBar(info.bar);
        const D2D1_RECT_F* buttons[] = {&layout.primaryActionRect, &layout.secondaryActionRect};
        for (size_t slot = 0; slot < 2; ++slot) {
            // A slot without an action holds None and is passed over, whatever its rectangle
            // contains.
            if (info.action_elements[slot] != ElementId::None && RectContains(*buttons[slot], x, y)) {
                return Answer(result, info.action_elements[slot], info.action_indices[slot]);
            }
        }
        if (info.bar.hasClose && RectContains(layout.closeRect, x, y)) {
            return Answer(result, ElementId::InfoBarAction, kInfoBarCloseAction);
        }
    }

    if (changes) {
        // The changes buttons stand below the recent and search strips, 40 DIP for each that is
        // present, so with both they start 80 DIP under `band_top`.
        const float strips = (view.is_recent ? 40.0f * s : 0.0f) + (view.is_search ? 40.0f * s : 0.0f);
        const float y0 = band_top + strips;
        if (y >= y0 && y < y0 + 36.0f * s) {
            // Three equal segments lie between margins of 8 DIP. At scale 1 a width of 616 gives
            // 200 each, so a point 450 from the left falls in 442 / 200, segment 2. The lower
            // bound of 1 in the division keeps the divisor positive in a pane narrower than its
            // margins.
            const float segment = (W - 16.0f * s) / 3.0f;
            // Truncated toward zero: the margin left of the first segment belongs to it.
            const auto k = static_cast<int32_t>((x - P.left - 8.0f * s) / std::max(segment, 1.0f));
            if (k == 0) return Answer(result, ElementId::ChangesRangeButton, 0);
            if (k == 1) return Answer(result, ElementId::ChangesFilterButton, 1);
            if (k == 2 && view.changes_more) return Answer(result, ElementId::ChangesRescanButton, 2);
        }
    }

    // The chip and the view buttons lie in the header too, so the header itself may answer only
    // after them.
    if (y >= P.top && y < P.top + Hh) return Answer(result, ElementId::PaneHeader);

    // B, like R, is counted from the bottom of the header, which puts the strips between
    // `band_top` and `column_top`.
    const float B = view.BarsHeight(s, W, compositor);
    const float column_top = P.top + Hh + B;
    if (view.is_recent && y >= band_top && y < column_top) {
        // Three range chips of 72 by 30 DIP stand side by side from 10 DIP in: at scale 1 a point
        // 100 from the left is on chip 1, which spans 82 to 154. The rest of the span down to
        // `column_top` answers as background, which is why the changes buttons have to be tested
        // earlier.
        const float top = band_top + 5.0f * s;
        for (int32_t k = 0; k < 3; ++k) {
            const float left = P.left + 10.0f * s + 72.0f * s * static_cast<float>(k);
            if (RectContains(D2D1_RECT_F{left, top, left + 72.0f * s, top + 30.0f * s}, x, y)) {
                return Answer(result, ElementId::RecentRangeChip, k);
            }
        }
        if (RectContains(D2D1_RECT_F{P.right - 42.0f * s, top, P.right - 10.0f * s, top + 30.0f * s}, x, y)) {
            return Answer(result, ElementId::RecentClear, paneIndex);
        }
        return Answer(result, ElementId::PaneBackground);
    }
    if (view.is_search && y >= band_top && y < band_top + 40.0f * s) {
        // The labels are built first because the chips are laid out from their texts.
        std::array<std::wstring, 5> labels;
        SearchChipLabels(view.search_facets, labels);
        const std::array<D2D1_RECT_F, 5> chips = SearchChipRects(renderer.painter, labels, P.left, band_top, s);
        for (int32_t chip = 0; chip < 5; ++chip) {
            const D2D1_RECT_F& rect = chips[static_cast<size_t>(chip)];
            if (!RectContains(rect, x, y)) continue;
            Answer(result, ElementId::SearchFilterChip, chip);
            result.rect = {rect.left, rect.top, rect.right, rect.bottom};
            return result;
        }
        return Answer(result, ElementId::PaneBackground);
    }

    const D2D1_RECT_F content = renderer.PaneContentRect(view, pane);
    if (view.view_mode == ViewMode::kDetails && y >= column_top && y < content.top) {
        // In these views neither a header nor a divider is reported, so the band offers no sorting
        // and no resizing.
        if (view.is_starred_recent_or_changes) return Answer(result, ElementId::PaneBackground);
        return HitColumnHeader(result, renderer.LayoutDetailsColumns(content, view), view, x, s);
    }

    // While `flag_b` is set, every point that gets this far answers as background.
    if (y < content.top || y >= P.bottom || view.flag_b) return Answer(result, ElementId::PaneBackground);

    // Zero rows mean an empty list only once the listing is no longer pending; the changes view
    // has no such buttons at all.
    if (!view.listing_pending && PaneViewRowCount(view) == 0 && !changes) {
        const D2D1_RECT_F area{P.left, content.top, P.right, P.bottom};
        if (HitEmptyState(result, view, area, paneIndex, x, y, s)) return result;
    }
    // A `sub_index` of 1 marks the horizontal bar, which exists only in list mode and only when
    // there is something to scroll to. It is tested before the vertical strip, so the corner
    // belongs to it.
    if (view.view_mode == ViewMode::kList && y >= P.bottom - 12.0f * s && renderer.PaneMaxScrollX(view, pane) > 0.0) {
        Answer(result, ElementId::Scrollbar);
        result.sub_index = 1;
        return result;
    }
    // The right 14 DIP are taken as the scroll bar without asking whether the list can scroll.
    if (x >= P.right - 14.0f * s) return Answer(result, ElementId::Scrollbar);

    const ItemLayout layout = renderer.PaneItemLayout(view, pane);
    // Headers go before rows, so the pinned one wins over a row that has scrolled beneath it.
    if (HitGroupHeader(result, layout, x, y, s)) return result;

    const int32_t position = layout.ItemAt(x, y);
    // `position` is the place in the displayed order, which the layout's rectangles need; `row` is
    // the source index, which the view's row data and the answer use. The two must not be swapped,
    // and a miss is kept away from the lookup.
    const int32_t row = position < 0 ? -1 : PaneViewSourceIndex(view, position);
    if (row < 0) return Answer(result, ElementId::PaneBackground);
    if (view.content_results && !PaneViewContentRowCached(view, static_cast<uint64_t>(row))) {
        // The row's page is asked for; the row answers once it has arrived.
        PaneViewPrefetchContentRow(view, static_cast<uint64_t>(row));
        return Answer(result, ElementId::PaneBackground);
    }
    // During a rename the row answers as a whole, so its star, chip and buttons are no targets.
    if (row == view.rename_row) return Answer(result, ElementId::Item, row);
    // HitRowParts measures text and dereferences the compositor, so it must not be reached without
    // one.
    if (compositor == nullptr || !compositor->dwriteFactory) return Answer(result, ElementId::Item, row);
    return HitRowParts(result, renderer, view, layout, content, position, row, x, y);
}

}  // namespace quorl::ui
