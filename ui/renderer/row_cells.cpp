// The small drawing operations of a pane body: the header band of a row group, the text of one
// cell, a row's action button and an item name wrapped under its picture. They keep no state; the
// body decides where they go, which colours its brushes carry and what is hovered.

#include "ui/renderer/row_cells.h"

#include <algorithm>
#include <cmath>

#include "common/size_and_date_text.h"
#include "common/fill_text.h"
#include "core/ui_language.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter.h"
#include "ui/view_model/group_texts.h"
#include "ui/renderer/icon_names.h"
#include "ui/renderer/primitives.h"
#include "ui/graphics/search_highlight.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/fluent/painter_colours.h"

namespace quorl::ui {

namespace {

using fluent::paint_colours::FromRgb;
using fluent::paint_colours::WithAlpha;

// Ids for LocalizedString: the count format for every number but one, the format for exactly one,
// and the caption of the header's button.
constexpr int32_t kTextItems = 2300;
constexpr int32_t kTextItem = 2301;
constexpr int32_t kTextSelectGroup = 2299;
// Groups by tag colour their headers with a dot.
constexpr int32_t kGroupByTag = 5;

}  // namespace

// Negative counts are shown as 0. The format receives the number as its single value, and
// kCountTextLimit is handed to FillText with it.
std::wstring FormatCountText(std::wstring_view format, int64_t count) {
    return FillText(format, {std::to_wstring(std::max<int64_t>(count, 0))}, kCountTextLimit);
}

// The choice of format uses the count as given, before FormatCountText clamps it: 0 and -3 both
// take kTextItems and show 0.
std::wstring GroupCountText(int64_t count) {
    return FormatCountText(LocalizedString(count == 1 ? kTextItem : kTextItems), count);
}

// Lays the header out from left to right. `x` is where the next piece starts and `limit` is the
// right end open to the label, count and line, so a piece that doesn't fit is trimmed or left out.
// An index outside `groups` draws nothing.
void MainRenderer::DrawGroupHeader(const PaneView& view, const std::vector<ListGroup>& groups, int32_t group,
                                   const D2D1_RECT_F& rect, bool sticky, const Theme& theme, int32_t hoverElement,
                                   int32_t hoverIndex) {
    if (!compositor || !compositor->deviceContext || group < 0 || static_cast<size_t>(group) >= groups.size()) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    IDWriteTextFormat* labelFormat = compositor->bodyFormat.Get();
    IDWriteTextFormat* small = compositor->smallFormat.Get();
    const ListGroup& band = groups[static_cast<size_t>(group)];
    const float s = scale;
    // The details layout has narrowed its rows, headers included, by the gutters already; the other
    // views narrow the header alike, as the hit test does.
    const D2D1_RECT_F area = view.view_mode == ViewMode::kDetails ? rect : DetailsRowsArea(rect, s);
    const float h = rect.bottom - rect.top;
    const float areaWidth = area.right - area.left;
    // Being over the button counts as being over the header; otherwise the button, which shows
    // only while the header is hovered, would vanish as soon as the pointer reached it.
    const bool overHeader = hoverElement == static_cast<int32_t>(ElementId::GroupHeader) ||
                            hoverElement == static_cast<int32_t>(ElementId::GroupHeaderButton);
    const bool hovered = overHeader && hoverIndex == group;
    const bool buttonHovered = hovered && hoverElement == static_cast<int32_t>(ElementId::GroupHeaderButton);

    // The backing of a sticky header spans the whole rect, gutters included, while the pieces
    // after it keep to `area` horizontally. The fills are layered: the translucent base first,
    // then colour 29, then a 1 DIP line along the bottom edge.
    if (sticky) {
        FillRect(dc, SolidBrush(bodyFillBrush, WithAlpha(ThemeColour(theme, 0), 0.78f)), rect.left, rect.top,
                 rect.right - rect.left, h);
        FillRect(dc, SolidBrush(bodyFillBrush, ThemeColour(theme, 29)), rect.left, rect.top, rect.right - rect.left,
                 h);
        FillRect(dc, SolidBrush(bodyFillBrush, ThemeColour(theme, 16)), rect.left, rect.bottom - s,
                 rect.right - rect.left, s);
    }
    if (hovered) {
        FillRoundedRect(dc, SolidBrush(bodyHoverBrush, ThemeColour(theme, 4)), area.left, rect.top + 3.0f * s,
                        areaWidth, h - 6.0f * s, 5.0f * s);
    }

    DrawIconGlyph(area.left + 4.0f * s, rect.top, 16.0f * s, h, band.collapsed ? L"\uE76C" : L"\uE70D",
                  band.collapsed ? L">" : L"v", ThemeColour(theme, 2), 0.62f);
    // The arrow's box ends 20 DIP from the left, which leaves a gap of 6 before the text.
    float x = area.left + 26.0f * s;

    // The button needs a hovered header at least 320 DIP wide. With area.right at 400 and scale 1,
    // `limit` is 400 - 94 - 8 = 298 with the button, whose box starts at 306, and 392 without it.
    const bool button = hovered && areaWidth >= 320.0f * s;
    float limit = (button ? area.right - 10.0f * s - 84.0f * s : area.right) - 8.0f * s;
    const float middle = (rect.top + rect.bottom) / 2.0f;

    if (view.group_mode == kGroupByTag && band.colour != 0) {
        if (ID2D1SolidColorBrush* dot = SolidBrush(bodyTagBrush, FromRgb(band.colour))) {
            dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F(x + 4.0f * s, middle), 4.0f * s, 4.0f * s), dot);
        }
        // The dot is 8 DIP wide, so this step leaves a gap of 6. It is taken even if the brush is
        // missing, which keeps the label in the same place.
        x += 14.0f * s;
    }

    const std::wstring label = GroupDisplayText(view, band);
    // The label gets its measured width plus 1 as slack, but no more than the room up to `limit`.
    // A label that uses all of that room puts `x` 8 DIP past `limit`, so the count, the size and
    // the line all drop out.
    const float labelWidth =
        std::min(CachedTextWidth(compositor, labelFormat, label) + 1.0f, std::max(limit - x, 0.0f));
    if (ID2D1SolidColorBrush* accent = SolidBrush(bodyAccentBrush, ThemeColour(theme, 23))) {
        DrawTrimmedText(dc, factory, labelFormat, accent, label, x, rect.top, labelWidth, h);
    }
    x += labelWidth + 8.0f * s;

    ID2D1SolidColorBrush* secondary = SolidBrush(bodySecondaryBrush, ThemeColour(theme, 2));
    const std::wstring count = GroupCountText(band.row_count);
    const float countWidth = CachedTextWidth(compositor, small, count) + 1.0f;
    // The count is shown whole or not at all. `x` moves on in either case, so when the count
    // doesn't fit, `x` ends beyond `limit` and the size and line are left out as well.
    if (x + countWidth <= limit) {
        DrawIconText(dc, small, secondary, count, x, rect.top, countWidth, h, D2D1_DRAW_TEXT_OPTIONS_CLIP);
    }
    x += countWidth + 10.0f * s;

    // The size takes the right end, where the button would be, so it is shown only without the
    // button; a hovered header too narrow for the button keeps it. It needs more than 24 DIP after
    // the count, and as `limit` then stops 10 DIP before it, the line keeps more than 14 DIP.
    if (!button && band.total_bytes != 0) {
        const std::wstring size = FormatByteSize(band.total_bytes, false, kByteSizeSpaced);
        const float sizeWidth = CachedTextWidth(compositor, small, size) + 1.0f;
        const float xr = area.right - 8.0f * s - sizeWidth;
        if (xr > x + 24.0f * s) {
            DrawIconText(dc, small, secondary, size, xr, rect.top, sizeWidth, h, D2D1_DRAW_TEXT_OPTIONS_CLIP);
            limit = xr - 10.0f * s;
        }
    }

    // The line fills what is left between the texts. Rounding starts it on a whole unit: a header
    // from 10 to 37 has its middle at 23.5, and the line starts at 24.
    if (limit > x) {
        FillRect(dc, SolidBrush(bodyFillBrush, ThemeColour(theme, 16)), x, std::round(middle), limit - x, s);
    }

    if (button) {
        // This box is 84 DIP wide and ends 10 DIP before the right edge. `limit` above reserves
        // the same numbers, so change both together or the label and line will run into the
        // button.
        const D2D1_RECT_F box{area.right - 94.0f * s, area.top + 5.0f * s, area.right - 10.0f * s,
                              area.bottom - 5.0f * s};
        const D2D1_COLOR_F fill = buttonHovered ? ThemeColour(theme, 6) : WithAlpha(ThemeColour(theme, 23), 0.1f);
        FillRoundedRect(dc, SolidBrush(bodyFillBrush, fill), box.left, box.top, box.right - box.left,
                        box.bottom - box.top, 5.0f * s);
        const std::wstring& text = LocalizedString(kTextSelectGroup);
        const float textWidth = CachedTextWidth(compositor, small, text) + 1.0f;
        // Centres the caption; one wider than the box starts at the box's left edge instead of
        // further left.
        const float textLeft = std::max(box.left + (box.right - box.left - textWidth) / 2.0f, box.left);
        DrawIconText(dc, small, SolidBrush(bodyAccentBrush, ThemeColour(theme, 23)), text, textLeft, box.top,
                     textWidth, box.bottom - box.top, D2D1_DRAW_TEXT_OPTIONS_CLIP);
    }
}

void MainRenderer::DrawCellText(std::wstring_view text, float x, float width, DWRITE_TEXT_ALIGNMENT alignment,
                                const D2D1_RECT_F& row) {
    // Written as a negated comparison so that a NaN width is turned away along with zero and
    // negative ones.
    if (!compositor || !compositor->deviceContext || text.empty() || !(width > 0.0f)) return;
    IDWriteTextFormat* format = compositor->secondaryFormat.Get();
    // The text takes whatever colour this brush carries at the moment; it is not set here.
    // DrawGroupHeader recolours the same brush, so the caller has to give it the cell colour
    // before drawing cells.
    ID2D1SolidColorBrush* brush = bodySecondaryBrush.Get();
    if (!format || !brush) return;
    const float s = scale;
    const D2D1_RECT_F cell{x, row.top + s, x + width, row.bottom - s};
    // The first path is tried only for text that fits, since text that is too wide needs the
    // ellipsis DrawTrimmedText adds. A true result ends the call; on false, or in high contrast,
    // the text is drawn below.
    if (!highContrast && CachedTextWidth(compositor, format, text) <= width &&
        compositor->TryZintraDrawText(text, format, cell, brush->GetColor(), &textBackground,
                                      static_cast<uint32_t>(alignment))) {
        return;
    }
    // DrawTrimmedText follows the alignment stored in the format, and this format is shared, for
    // example with DrawWrappedName. The old alignments are therefore saved here and put back after
    // drawing, or later text would inherit this cell's.
    const DWRITE_TEXT_ALIGNMENT textAlignment = format->GetTextAlignment();
    const DWRITE_PARAGRAPH_ALIGNMENT paragraph = format->GetParagraphAlignment();
    format->SetTextAlignment(alignment);
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    DrawTrimmedText(compositor->deviceContext.Get(), compositor->dwriteFactory.Get(), format, brush,
                    std::wstring(text), cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top);
    format->SetTextAlignment(textAlignment);
    format->SetParagraphAlignment(paragraph);
}

// Puts the hover plate down before the glyph so the glyph stays on top. `colour` applies to the
// glyph alone; the plate takes its colour from the theme.
void MainRenderer::DrawRowButton(const D2D1_RECT_F& rect, bool hovered, std::wstring_view glyph,
                                 std::wstring_view fallback, const D2D1_COLOR_F& colour, float factor,
                                 const Theme& theme) {
    if (!compositor || !compositor->deviceContext || !(rect.left < rect.right)) return;
    if (hovered) {
        FillRoundedRect(compositor->deviceContext.Get(), SolidBrush(bodyHoverBrush, ThemeColour(theme, 6)), rect.left,
                        rect.top, rect.right - rect.left, rect.bottom - rect.top, 5.0f * scale);
    }
    DrawIconGlyph(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, glyph, fallback, colour,
                  factor);
}

// Fits the name to the box and line count, lays it out and draws it, returning whether it was
// shortened. The early returns give false and leave `shortened` and `height` untouched, so callers
// should initialise both.
bool MainRenderer::DrawWrappedName(const std::wstring& name, const D2D1_RECT_F& rect, const D2D1_COLOR_F& colour,
                                   const Theme& theme, const std::vector<HighlightRange>& ranges, int32_t maxLines,
                                   bool* shortened, float* height) {
    if (!compositor || !compositor->deviceContext || !compositor->dwriteFactory || name.empty()) return false;
    IDWriteTextFormat* format = compositor->secondaryFormat.Get();
    if (!format) return false;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    // Width and height are raised to at least 1, so an empty or inverted rectangle still gives the
    // fitting and the layout a positive box.
    const float w = std::max(rect.right - rect.left, 1.0f);
    const float h = std::max(rect.bottom - rect.top, 1.0f);
    // The fitted text can differ from `name`, so from here on the ranges returned with it are
    // used, not the `ranges` passed in. A maxLines below 1 counts as 1.
    const FittedIconName fitted = FitIconName(compositor, factory, format, name, w, std::max(maxLines, 1), ranges);
    if (shortened) *shortened = fitted.truncated;

    // Laid out once for its text and box, and drawn from the kept layout in the frames after.
    const WrappedNameLayouts::Layout laid =
        wrappedNameLayouts.Get(factory, format, fitted.displayText, w, h, fitted.ranges);
    // Without a layout the box height is reported, so the caller still gets a usable value
    // although nothing is drawn.
    if (height) *height = laid.layout ? laid.height : h;
    if (!laid.layout) return fitted.truncated;
    const D2D1_POINT_2F origin{rect.left, rect.top};
    const D2D1_RECT_F clip{rect.left, rect.top, rect.left + w, rect.top + h};
    // The highlights go down before the text, so they lie behind the letters. They share its
    // origin, and their clip is the same w by h box the text was laid out in.
    if (!fitted.ranges.empty()) DrawNameHighlights(compositor, laid.layout, origin, clip, fitted.ranges, theme, scale);
    if (ID2D1SolidColorBrush* brush = SolidBrush(bodyNameBrush, colour)) {
        dc->DrawTextLayout(origin, laid.layout, brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
    }
    return fitted.truncated;
}

}  // namespace quorl::ui
