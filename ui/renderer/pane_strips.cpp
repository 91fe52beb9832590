// The strips a pane's location asks for between its header band and its body: the info area with
// the folder-compare legend, the recent-items filter row, the search facet strip, the recent-changes
// controls and the details column header. Their heights and button places are the ones the pane hit
// test takes from the same band functions.

#include "ui/renderer/pane_strips.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/ui_language.h"
#include "ui/graphics/compositor.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_bands.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/primitives.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

// Shown in place of the legend when all four compare counts are zero.
constexpr int32_t kTextBothSidesMatch = 2136;
// The first of four consecutive text ids. DrawInfoArea adds the category's index 0 to 3, so 2145
// to 2148 must keep the order of compare_counts.
constexpr int32_t kTextOnlyHere = 2145;
// The first of three consecutive text ids, 1077 to 1079, one for each range chip from left to
// right.
constexpr int32_t kTextRecentAll = 1077;
constexpr int32_t kTextLoadMore = 1746;
// The close button of an info bar answers as its action 8.
constexpr int32_t kInfoBarCloseIndex = 8;
constexpr wchar_t kClearRecentGlyph[] = L"\xE74D";
constexpr wchar_t kAdvancedSearchGlyph[] = L"\xE9E9";

// The view model keeps the hovered element as a plain number, so ids are cast before they are
// compared with it.
int PaneStripsCode(ElementId id) { return static_cast<int>(id); }

// Weighs the background's channels by how bright they look, green most. The weights add up to 1,
// so a grey of 0.2 gives 0.2 and counts as dark, while one of 0.9 does not.
bool IsDark(const Theme& theme) {
    const D2D1_COLOR_F& c = theme.background;
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b < 0.5f;
}

// Turns 8-bit channels into Direct2D's 0 to 1 range, fully opaque: 63 becomes about 0.247.
D2D1_COLOR_F Rgb(int r, int g, int b) { return D2D1_COLOR_F{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

// The comparisons are negated so that a rectangle with a NaN edge counts as empty too, along with
// zero-sized and inverted ones.
bool IsEmpty(const D2D1_RECT_F& r) { return !(r.right > r.left) || !(r.bottom > r.top); }

// The header cell of a details column kind: its label, the sort column it stands for and whether it
// is right-aligned. False for a kind that has no cell.
bool HeaderCellOf(DetailsColumnKind kind, const PaneView& view, std::wstring* label, int* sortKey, bool* right) {
    *right = false;
    // The sort keys are numbers of their own and do not follow the order of the cases: path is 4
    // although it comes second. DrawColumnHeaderCell compares them with the view's sort_column, so
    // a changed key moves the sort mark to another column.
    switch (kind) {
        case DetailsColumnKind::kName:
            *label = LocalizedString(1071);
            *sortKey = 0;
            return true;
        case DetailsColumnKind::kPath:
            *label = LocalizedString(1072);
            *sortKey = 4;
            return true;
        // A view may bring its own title for this column; the sort key stays 1 whatever the title
        // says.
        case DetailsColumnKind::kDate:
            *label = view.date_column_title.empty() ? LocalizedString(1073) : view.date_column_title;
            *sortKey = 1;
            return true;
        case DetailsColumnKind::kType:
            *label = LocalizedString(1075);
            *sortKey = 2;
            return true;
        case DetailsColumnKind::kSize:
            *label = LocalizedString(1076);
            *sortKey = 3;
            *right = true;
            return true;
        case DetailsColumnKind::kCreated:
            *label = LocalizedString(2371);
            *sortKey = 5;
            return true;
        case DetailsColumnKind::kAccessed:
            *label = LocalizedString(2372);
            *sortKey = 6;
            return true;
    }
    // Here the label and the sort key are left as the caller set them, so they may be used only
    // after a true result.
    return false;
}

}  // namespace

// Categories count from 1 while compare_counts counts from 0, so the legend passes its index plus
// one.
D2D1_COLOR_F CompareLegendColor(int category, bool dark) {
    switch (category) {
        case 1:
            return dark ? Rgb(63, 185, 80) : Rgb(26, 127, 55);
        case 2:
            return dark ? Rgb(88, 166, 255) : Rgb(9, 105, 218);
        case 3:
            return dark ? Rgb(210, 153, 34) : Rgb(154, 103, 0);
        default:
            return dark ? Rgb(188, 140, 255) : Rgb(130, 80, 223);
    }
}

void BuildSearchFacetLabels(const SearchFacets& facets, std::wstring labels[5]) {
    // The hit test lays the facet buttons out from the same labels.
    std::array<std::wstring, 5> made;
    // SearchChipLabels fills a std::array, so the strings are made there and then moved out. The
    // caller's plain array must have room for five.
    SearchChipLabels(facets, made);
    for (size_t i = 0; i < made.size(); ++i) labels[i] = std::move(made[i]);
}

// Draws the info area at `y` and returns the height it takes, so that the caller can place what
// follows. A changes view gets a plain note, other views an info bar, and a compare bar also gets
// its legend, painted over the finished bar.
float MainRenderer::DrawInfoArea(const WindowViewModel& vm, const PaneView& view, int paneIndex, bool active,
                                 const Theme& theme, float left, float width, float y) {
    const float s = scale;
    const float h = view.InfoBarHeight(width, s, compositor);
    // Stored ahead of the early returns, so an active pane without an info area overwrites the
    // height left by an earlier one.
    if (active) noticeBarHeight = h;
    // Without a device context nothing is drawn, but the height is still reported, so the layout
    // does not depend on whether drawing was possible.
    if (!(h > 0.0f) || !compositor || !compositor->deviceContext) return std::max(h, 0.0f);
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();

    // The note is laid out for the same width and scale as the height above, and this branch
    // returns before any info bar is described.
    if (IsChangesView(view)) {
        const Microsoft::WRL::ComPtr<IDWriteTextLayout> note = PaneInfoNoteLayout(view, width, s, compositor);
        if (ID2D1SolidColorBrush* brush = SolidBrush(paneBrush, ThemeColour(theme, 2)); note && brush) {
            dc->DrawTextLayout(D2D1::Point2F(left + 16.0f * s, y + 8.0f * s), note.Get(), brush,
                               D2D1_DRAW_TEXT_OPTIONS_CLIP);
        }
        return h;
    }

    PaneInfoBar info;
    // The bar is inset by 8 DIP at each side and ends 4 DIP above the reported height, which
    // leaves a gap before the next strip.
    view.DescribeInfoBar(D2D1_RECT_F{left + 8.0f * s, y, left + width - 8.0f * s, y + h - 4.0f * s}, paneIndex, info);
    if (vm.hover_pane == paneIndex) {
        // An action matches by its element and, when it carries an index of 0 or more, by that
        // index as well. A negative index means that the element alone identifies it.
        const auto hovered = [&](size_t k) {
            return info.action_elements[k] != ElementId::None && vm.hover_element == PaneStripsCode(info.action_elements[k]) &&
                   (info.action_indices[k] < 0 || info.action_indices[k] == vm.hover_index);
        };
        if (hovered(0)) info.bar.hoveredAction = 0;
        if (hovered(1)) info.bar.hoveredAction = 1;
        // The close button shares the InfoBarAction element with other actions, so only the index
        // tells it apart.
        info.bar.closeHovered = info.bar.hasClose && vm.hover_element == PaneStripsCode(ElementId::InfoBarAction) &&
                                vm.hover_index == kInfoBarCloseIndex;
    }
    painter.DrawInfoBar(info.bar);
    // Everything below is the compare legend; other bars are finished here.
    if (!ShowsCompareBar(view)) return h;

    // The compare legend between the bar's icon and its buttons.
    const fluent::InfoBarLayout bar = painter.LayoutInfoBar(info.bar);
    // The legend starts where the bar's title would stand.
    const float x0 = bar.titleRect.left;
    // Looks for the leftmost button that is present. Absent buttons have empty rectangles and are
    // skipped, since a left edge of 0 would otherwise leave the legend no room.
    float buttons = info.bar.rect.right;
    for (const D2D1_RECT_F* button : {&bar.primaryActionRect, &bar.secondaryActionRect, &bar.closeRect}) {
        if (!IsEmpty(*button)) buttons = std::min(buttons, button->left);
    }
    const float xr = buttons - 6.0f * s;
    // The legend is centred on the icon's middle line: dots sit on it and the text boxes, 18 DIP
    // high, start 9 DIP above it.
    const float cy = (bar.iconRect.top + bar.iconRect.bottom) / 2.0f;
    IDWriteTextFormat* format = compositor->smallFormat.Get();
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    const std::array<int32_t, 4>& counts = view.compare_counts;
    // With no differences at all, one sentence replaces the legend, trimmed to the same room.
    if (std::all_of(counts.begin(), counts.end(), [](int32_t n) { return n == 0; })) {
        DrawTrimmedText(dc, factory, format, SolidBrush(paneBrush, ThemeColour(theme, 2)),
                        LocalizedString(kTextBothSidesMatch), x0, cy - 9.0f * s, std::max(0.0f, xr - x0), 18.0f * s);
        return h;
    }
    std::array<std::wstring, 4> full;
    std::array<std::wstring, 4> brief;
    float total = 0.0f;
    // Measures the legend with its full labels. Each entry needs 25 DIP besides its text: 13 for
    // the dot and its gap, 12 before the next entry. Labels 60 and 40 wide at scale 1 need 25 + 60
    // + 25 + 40 = 150.
    for (size_t k = 0; k < 4; ++k) {
        // A category without items keeps both strings empty, which is how the drawing loop knows
        // to skip it.
        if (counts[k] <= 0) continue;
        brief[k] = std::to_wstring(counts[k]);
        full[k] = LocalizedString(kTextOnlyHere + static_cast<int32_t>(k)) + L" " + brief[k];
        total += 25.0f * s + CachedTextWidth(compositor, format, full[k]);
    }
    // The choice holds for the whole legend: either every entry shows its words or every entry
    // shows just its number.
    const std::array<std::wstring, 4>& labels = xr - x0 >= total ? full : brief;
    const bool dark = IsDark(theme);
    float x = x0;
    for (size_t k = 0; k < 4; ++k) {
        if (labels[k].empty()) continue;
        const float w = CachedTextWidth(compositor, format, labels[k]);
        // Even the bare numbers may not fit. The legend then ends before the first entry that
        // would reach the buttons, and later entries are dropped with it.
        if (x + 13.0f * s + w > xr) break;
        // Dot and text share paneBrush, and each SolidBrush call recolours it, so the colour has
        // to be set directly before each draw.
        if (ID2D1SolidColorBrush* dot = SolidBrush(paneBrush, CompareLegendColor(static_cast<int>(k) + 1, dark))) {
            dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F(x + 4.0f * s, cy), 4.0f * s, 4.0f * s), dot);
        }
        // The dot covers the first 8 DIP, which leaves 5 DIP before the text.
        x += 13.0f * s;
        // The 2 DIP of slack keep the box wider than the measured text, so DrawTrimmedText takes
        // its untrimmed path.
        DrawTrimmedText(dc, factory, format, SolidBrush(paneBrush, ThemeColour(theme, 2)), labels[k], x,
                        cy - 9.0f * s, w + 2.0f * s, 18.0f * s);
        x += w + 12.0f * s;
    }
    return h;
}

// Draws three range chips at the left and the clear button at the right, and returns the fixed row
// height of 40 DIP.
float MainRenderer::DrawRecentFilterRow(const WindowViewModel& vm, const PaneView& view, int paneIndex, float left,
                                        float width, float y) {
    const float s = scale;
    const float right = left + width;
    // The panel is 216 DIP wide, exactly three steps of 72, so a different chip count or step
    // needs a new width here.
    painter.DrawPanel(D2D1_RECT_F{left + 10.0f * s, y + 5.0f * s, left + 226.0f * s, y + 35.0f * s});
    for (int i = 0; i < 3; ++i) {
        // Each chip is 66 DIP wide with 3 DIP free on both sides of its step. At scale 1 and left
        // 0 they span 13 to 79, 85 to 151 and 157 to 223, inside the panel's 10 to 226.
        const float x0 = left + (10.0f + 72.0f * static_cast<float>(i)) * s;
        const std::wstring& text = LocalizedString(kTextRecentAll + i);
        fluent::ListItemSpec item;
        item.rect = D2D1_RECT_F{x0 + 3.0f * s, y + 8.0f * s, x0 + 69.0f * s, y + 32.0f * s};
        item.text = text;
        // aux_value holds the chosen range as 0, 1 or 2; with another value no chip is selected.
        item.selected = view.aux_value == i;
        item.hover = vm.hover_element == PaneStripsCode(ElementId::RecentRangeChip) && vm.hover_index == i &&
                     vm.hover_pane == paneIndex;
        item.style = i + 1;
        painter.DrawListItem(item);
    }
    fluent::ButtonSpec clear;
    clear.rect = D2D1_RECT_F{right - 42.0f * s, y + 5.0f * s, right - 10.0f * s, y + 35.0f * s};
    clear.icon = kClearRecentGlyph;
    clear.kind = fluent::kButtonSubtle;
    // With an empty list there is nothing to clear, so the button is drawn disabled.
    clear.enabled = view.recent_count >= 1;
    // For this element hover_index carries the pane's index, not a button number. A negative
    // paneIndex accepts whichever index is there.
    clear.hover = vm.hover_element == PaneStripsCode(ElementId::RecentClear) && (vm.hover_index == paneIndex || paneIndex < 0);
    clear.iconOnly = true;
    clear.elevated = true;
    painter.DrawButton(clear);
    return 40.0f * s;
}

// Draws the five facet buttons and returns the fixed strip height of 40 DIP. The rectangles depend
// on the label texts, so labels must be built before the rectangles, from the same facets.
float MainRenderer::DrawSearchFacetStrip(const WindowViewModel& vm, const PaneView& view, int paneIndex, float left,
                                         float y) {
    const float s = scale;
    std::array<std::wstring, 5> labels;
    const SearchFacets& facets = view.search_facets;
    BuildSearchFacetLabels(facets, labels.data());
    // Whether each facet narrows the search, in label order. The fifth button stands for no single
    // value, so it is never shown as checked.
    const bool set[5] = {facets.kind != index::SearchKind::Any, facets.date_preset != 0, facets.size_preset != 0,
                         !facets.content_text.empty(), false};
    const std::array<D2D1_RECT_F, 5> rects = SearchChipRects(painter, labels, left, y, s);
    // Labels, rectangles and flags are all indexed by facet number, so this sequence decides only
    // which button is painted first.
    for (const int facet : {4, 0, 1, 2, 3}) {
        const auto f = static_cast<size_t>(facet);
        fluent::ButtonSpec button;
        button.rect = rects[f];
        button.label = labels[f];
        if (facet == 4) button.icon = kAdvancedSearchGlyph;
        button.kind = fluent::kButtonToggle;
        button.checked = set[f];
        // Facets 0 to 2 have a chevron and follow one availability flag; 3 and 4 have none and
        // follow the other.
        button.chevron = facet <= 2;
        button.enabled = facet <= 2 ? vm.search_chips_available : vm.advanced_search_chips_available;
        // A disabled button shows no hover, even with the pointer over it.
        button.hover = button.enabled && vm.hover_element == PaneStripsCode(ElementId::SearchFilterChip) &&
                       vm.hover_index == facet && vm.hover_pane == paneIndex;
        button.elevated = true;
        painter.DrawButton(button);
    }
    return 40.0f * s;
}

// Draws two buttons, or three when more changes can be loaded, and returns the strip's height of
// 36 DIP.
float MainRenderer::DrawChangeViewControls(const PaneView& view, float left, float width, float y) {
    const float s = scale;
    // The width is split into thirds even when two buttons show, so they keep their places when
    // the third appears. For a width of 316 at scale 1 a unit is 100: buttons start at 8, 108 and
    // 208, each 96 wide.
    const float unit = std::max(0.0f, (width - 16.0f * s) / 3.0f);
    const std::wstring& loadMore = LocalizedString(kTextLoadMore);
    // In order of position; the load-more text stands last because `count` leaves it out when
    // there is nothing more.
    const std::wstring* labels[3] = {&view.changes_strip.first_text, &view.changes_strip.second_text, &loadMore};
    const int count = view.changes_more ? 3 : 2;
    for (int k = 0; k < count; ++k) {
        const float x = left + 8.0f * s + static_cast<float>(k) * unit;
        fluent::ButtonSpec button;
        button.rect = D2D1_RECT_F{x, y + 2.0f * s, x + unit - 4.0f * s, y + 32.0f * s};
        button.label = *labels[k];
        button.kind = fluent::kButtonStandard;
        button.elevated = true;
        painter.DrawButton(button);
    }
    return 36.0f * s;
}

// Paints the header's background, lays out the columns, records which ones show, then draws cells,
// separators and the resize mark. Returns the header height whether or not it could draw.
float MainRenderer::DrawDetailsColumnHeader(const WindowViewModel& vm, const PaneView& view, int paneIndex,
                                            const Theme& theme, float left, float width, float y, float bottom) {
    const float s = scale;
    const float CH = columnHeaderHeight;
    if (!compositor || !compositor->deviceContext) return CH;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    FillRect(dc, SolidBrush(paneBrush, ThemeColour(theme, 11)), left, y, width, CH);
    // The bottom line is one pixel high at every scale and lies inside the header's height.
    FillRect(dc, SolidBrush(paneBrush, ThemeColour(theme, 16)), left, y + CH - 1.0f, width, 1.0f);

    // The columns of the rows below, laid out for the body as the rows and the hit test lay them out.
    const D2D1_RECT_F content{left, std::min(y + CH, bottom), left + width, bottom};
    const DetailsColumns columns = LayoutDetailsColumns(content, view);
    // Kinds and widths are fixed-size arrays, so the count is limited before it serves as a loop
    // bound.
    const int32_t count = std::clamp(columns.count, 0, kMaxDetailsColumns);
    // One bit for each visible column kind, plus the two-line flag when the path column is hidden.
    // Kinds with the values 0 and 2 would give 1 + 4 = 5.
    uint32_t mask = columns.pathHidden ? kColumnMaskTwoLine : 0u;
    for (int32_t c = 0; c < count; ++c) mask |= 1u << static_cast<uint32_t>(columns.kinds[static_cast<size_t>(c)]);
    // A pane index without a slot, such as -1, is drawn but not recorded.
    if (paneIndex >= 0 && paneIndex < static_cast<int>(paneColumnMasks.size())) {
        paneColumnMasks[static_cast<size_t>(paneIndex)] = mask;
    }

    // Hands the cells their shared state: DrawColumnHeaderCell reads view, theme and top from
    // panePaint and moves headerX on. All four must be set before the first cell, and the pointers
    // are good only as long as the caller's view and theme.
    panePaint.view = &view;
    panePaint.theme = &theme;
    panePaint.headerX = columns.left;
    panePaint.headerTop = y;
    for (int32_t c = 0; c < count; ++c) {
        std::wstring label;
        int sortKey = 0;
        bool right = false;
        if (!HeaderCellOf(columns.kinds[static_cast<size_t>(c)], view, &label, &sortKey, &right)) continue;
        // Cells have to be drawn from left to right, because each one starts where the previous
        // one left headerX.
        DrawColumnHeaderCell(label, sortKey, columns.widths[static_cast<size_t>(c)], right);
    }

    // The right edge of column j, summed from the widths. With left 10 and widths 200, 100 and 80,
    // edge(0) is 210 and edge(1) is 310.
    const auto edge = [&](int32_t j) {
        float x = columns.left;
        for (int32_t c = 0; c <= j && c < count; ++c) x += columns.widths[static_cast<size_t>(c)];
        return x;
    };
    // The last column gets no separator, and with fewer than two columns the loop does not run.
    for (int32_t j = 0; j + 1 < count; ++j) {
        // At least one pixel wide, so that the line does not fade at scales below 1.
        FillRect(dc, SolidBrush(paneBrush, ThemeColour(theme, 16)), edge(j), y + 7.0f * s, std::max(s, 1.0f),
                 CH - 14.0f * s);
    }
    // The mark stays while a column is being resized, even if the pointer has left the divider.
    const bool dividerActive = vm.hover_element == PaneStripsCode(ElementId::ColumnDivider) || vm.column_resizing;
    if (dividerActive && vm.hover_pane == paneIndex) {
        // Limits the divider to the ones between columns: with four columns, index 5 becomes 2.
        // With one column or none it becomes 0.
        const int32_t d = std::min(std::max(vm.hover_index, 0), std::max(count - 2, 0));
        // The mark is 2 DIP wide and centred on the edge.
        FillRect(dc, SolidBrush(paneBrush, ThemeColour(theme, 23)), edge(d) - 1.0f * s, y + 4.0f * s, 2.0f * s,
                 CH - 8.0f * s);
    }
    return CH;
}

// Draws one header label at panePaint.headerX with the sort mark after it when the list is sorted
// by this column. DrawDetailsColumnHeader prepares panePaint and calls this once per cell.
void MainRenderer::DrawColumnHeaderCell(const std::wstring& text, int sortKey, float width, bool rightAligned) {
    const float x = panePaint.headerX;
    // Moved on ahead of the checks, so the next cell's place does not depend on whether this one
    // is drawn.
    panePaint.headerX += width;
    if (!compositor || !compositor->deviceContext || !panePaint.view || !panePaint.theme) return;
    const PaneView& view = *panePaint.view;
    const Theme& theme = *panePaint.theme;
    const float s = scale;
    const float CH = columnHeaderHeight;
    const float top = panePaint.headerTop;
    // Starred, recent and changes lists keep their own order and show no sort mark.
    const bool sorted = !view.is_starred_recent_or_changes && view.sort_column == sortKey;
    const D2D1_COLOR_F colour = ThemeColour(theme, sorted ? 23 : 1);
    const float inner = std::max(width - 16.0f * s, 0.0f);
    // Room for the mark is reserved only in the sorted column. A sorted cell 120 wide at scale 1
    // has 104 inside its margins and 104 - 12 - 3 = 89 for the text.
    const float mark = sorted ? 12.0f * s : 0.0f;
    const float gap = sorted ? 3.0f * s : 0.0f;
    const float room = std::max(inner - mark - gap, 0.0f);

    IDWriteTextFormat* format = compositor->titleFormat.Get();
    float measured = CachedTextWidth(compositor, format, text);
    float engineWidth = 0.0f;
    float engineHeight = 0.0f;
    // DrawIconText may draw with this engine or with DirectWrite, and the two can measure
    // differently, so the larger width decides.
    if (compositor->TryZintraMeasureText(text, format, &engineWidth, &engineHeight)) {
        measured = std::max(measured, engineWidth);
    }
    const float textWidth = std::min(measured + 4.0f * s, room);
    // Right-aligned, the text, gap and mark end together at the right margin. In that 120 wide
    // cell at x 0, a label measured at 40 takes 44 and starts at 8 + 104 - (44 + 3 + 12) = 53.
    const float textX = rightAligned ? x + 8.0f * s + inner - (textWidth + gap + mark) : x + 8.0f * s;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    // A label that does not fit gets an ellipsis from DrawTrimmedText; DrawIconText would merely
    // cut it off.
    if (room < measured) {
        DrawTrimmedText(dc, compositor->dwriteFactory.Get(), format, SolidBrush(paneBrush, colour), text, textX, top,
                        textWidth, CH);
    } else {
        DrawIconText(dc, format, SolidBrush(paneBrush, colour), text, textX, top, textWidth, CH,
                     D2D1_DRAW_TEXT_OPTIONS_CLIP);
    }
    if (sorted) {
        // Direction 0 points up and any other value down. The plain characters stand in when the
        // icon font is not available.
        const bool up = view.sort_direction == 0;
        DrawIconGlyph(textX + textWidth + gap, top, mark, CH, up ? L"\xE70E" : L"\xE70D", up ? L"^" : L"v", colour,
                      0.75f);
    }
}

}  // namespace quorl::ui
