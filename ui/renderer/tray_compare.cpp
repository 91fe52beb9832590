// The staging tray's two-file comparison, drawn in place of the card stack: name, folder, date and
// size side by side, and the verdict of the content comparison, which starts it or opens the diff.

#include "ui/renderer/tray_panel.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/ui_language.h"
#include "ui/graphics/compositor.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter.h"
#include "ui/view_model/sidebar_geometry.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

// The id of the text is picked here and handed to LocalizedString at drawing time, so these
// numbers must match entries of the string table. The last five, with kTextClickToCompare,
// kTextComparing and kTextIdentical, are the possible texts of the content cell.
constexpr int32_t kTextWhere = 2263;
constexpr int32_t kTextDate = 2264;
constexpr int32_t kTextSize = 2265;
constexpr int32_t kTextContent = 2266;
constexpr int32_t kTextClickToCompare = 2268;
constexpr int32_t kTextComparing = 2269;
constexpr int32_t kTextIdentical = 2270;
constexpr int32_t kTextDifferent = 2271;
constexpr int32_t kTextUnreadable = 2272;
constexpr int32_t kTextDifferentViewDiff = 2325;
constexpr int32_t kTextDifferentBinary = 2326;

// The text shortened at its end to the box's width and drawn leading-aligned, centred in its height.
void DrawFittedLine(ID2D1DeviceContext* dc, IDWriteFactory* factory, IDWriteTextFormat* format, ID2D1Brush* brush,
                    const std::wstring& text, const D2D1_RECT_F& box) {
    const float width = box.right - box.left;
    const float height = box.bottom - box.top;
    // Written as !(x > 0) so that a NaN size is rejected along with zero and negative ones. The
    // context is not tested here, because DrawTrayCompare has already returned when there is none.
    if (!format || !brush || text.empty() || !(width > 0.0f) || !(height > 0.0f)) return;
    const std::wstring shown = FitTextEnd(text, width, [&](std::wstring_view part) {
        return MeasureTextWidthCached(factory, format, std::wstring(part));
    });
    // The layout pointer is borrowed and not released here. On null the text goes through DrawText
    // below, which takes its alignment from the format itself, not from the arguments given here.
    if (IDWriteTextLayout* layout =
            fluent::GetLineLayout(factory, format, shown, width, height, DWRITE_TEXT_ALIGNMENT_LEADING,
                                  DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false)) {
        dc->DrawTextLayout(D2D1::Point2F(box.left, box.top), layout, brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
        return;
    }
    dc->DrawText(shown.c_str(), static_cast<UINT32>(shown.size()), format, box, brush, D2D1_DRAW_TEXT_OPTIONS_CLIP,
                 DWRITE_MEASURING_MODE_NATURAL);
}

}  // namespace

// Maps the comparison's state to text, colour and hover index without touching the view. Index 1
// goes with the offer to start comparing and 2 with the offer to open the diff; 0 is left out
// because DrawTrayFooter uses it for the Compare pill. Any state outside 0..3 counts as
// unreadable.
TrayCompareVerdict TrayCompareVerdictFor(const TrayCompareView& compare) {
    switch (compare.content_state) {
        case 0:
            return {kTextClickToCompare, TrayVerdictColour::kAccent, 1};
        case 1:
            return {kTextComparing, TrayVerdictColour::kSecondary, -1};
        case 2:
            return {kTextIdentical, TrayVerdictColour::kAccent, -1};
        case 3:
            // text_verdict matters only for files that differ: 1 offers the diff, 0 reports binary
            // content, and any other value gives the plain "different" text, which reacts to no
            // hover.
            if (compare.text_verdict == 1) return {kTextDifferentViewDiff, TrayVerdictColour::kAccent, 2};
            if (compare.text_verdict == 0) return {kTextDifferentBinary, TrayVerdictColour::kDanger, -1};
            return {kTextDifferent, TrayVerdictColour::kDanger, -1};
        default:
            return {kTextUnreadable, TrayVerdictColour::kSecondary, -1};
    }
}

// Runs inside DrawTrayPanel, which fills trayPaint just before and clears it afterwards. The theme
// is set together with the view model, so the test of vm covers both.
void MainRenderer::DrawTrayCompare(const D2D1_RECT_F& panel) {
    if (!trayPaint.vm || !trayPaint.brush || !compositor || !compositor->deviceContext) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    IDWriteTextFormat* small = compositor->smallFormat.Get();
    IDWriteTextFormat* title = TrayTitleFormat();
    const WindowViewModel& vm = *trayPaint.vm;
    const Theme& theme = *trayPaint.theme;
    const TrayCompareView& compare = vm.tray.compare;
    ID2D1SolidColorBrush* brush = trayPaint.brush;
    const float s = scale;
    const TrayCardColours colours = TrayCardColoursFor(theme, trayPaint.dark, trayPaint.highContrast);

    const TrayCompareLayout layout = LayoutTrayCompare(panel, vm.tray.icon_size, s);
    const D2D1_ROUNDED_RECT box = D2D1::RoundedRect(layout.panel, 12.0f * s, 12.0f * s);
    // One brush serves every colour here: TintBrush recolours it immediately before each drawing
    // call, so a tint holds only until the next one.
    dc->FillRoundedRectangle(box, TintBrush(brush, colours.fill, 1.0f));
    dc->DrawRoundedRectangle(box, TintBrush(brush, colours.border, 1.0f), 1.0f);

    // The order must follow the rows filled below: 1 folder, 2 date, 3 size, 4 verdict. Row 0
    // holds the names and has no label, hence labels[row - 1]; column -1 is the label column.
    const int32_t labels[4] = {kTextWhere, kTextDate, kTextSize, kTextContent};
    for (int32_t row = 1; row <= 4; ++row) {
        DrawFittedLine(dc, factory, small, TintBrush(brush, colours.tertiary, 1.0f), LocalizedString(labels[row - 1]),
                       TrayCompareCellRect(layout, s, row, -1));
    }

    for (int32_t side = 0; side < 2; ++side) {
        const size_t j = static_cast<size_t>(side);
        DrawFittedLine(dc, factory, title, TintBrush(brush, colours.primary, 1.0f), compare.names[j],
                       TrayCompareCellRect(layout, s, 0, side));
        DrawFittedLine(dc, factory, small, TintBrush(brush, colours.secondary, 1.0f), compare.folders[j],
                       TrayCompareCellRect(layout, s, 1, side));
        const bool newer = compare.newer == side;
        // With newer = 1, side 1 gets the accent colour and an arrow while side 0 drops to
        // tertiary. With a negative value neither side wins and both dates stay secondary.
        const D2D1_COLOR_F dateColour = newer ? theme.accent : compare.newer < 0 ? colours.secondary : colours.tertiary;
        DrawFittedLine(dc, factory, small, TintBrush(brush, dateColour, 1.0f),
                       newer ? compare.dates[j] + L" \u2191" : compare.dates[j],
                       TrayCompareCellRect(layout, s, 2, side));
        // The colour depends on the pair, not on the side, so differing sizes stand out in both
        // columns at once.
        DrawFittedLine(dc, factory, small,
                       TintBrush(brush, compare.sizes_differ ? colours.primary : colours.secondary, 1.0f),
                       compare.sizes[j], TrayCompareCellRect(layout, s, 3, side));
    }

    const TrayCompareVerdict verdict = TrayCompareVerdictFor(compare);
    // There is one verdict for the two files, so it asks for column 2 instead of a file's column 0
    // or 1.
    const D2D1_RECT_F cell = TrayCompareCellRect(layout, s, 4, 2);
    // The index must match as well as the element, since the footer's pill shares the same
    // element. A verdict with -1 never lights up.
    if (verdict.hoverIndex >= 0 && vm.hover_element == static_cast<int32_t>(ElementId::TrayCompare) &&
        vm.hover_index == verdict.hoverIndex) {
        dc->FillRoundedRectangle(D2D1::RoundedRect(cell, 6.0f * s, 6.0f * s), TintBrush(brush, theme.hoverFill, 1.0f));
    }
    const D2D1_COLOR_F verdictColour = verdict.colour == TrayVerdictColour::kAccent   ? theme.accent
                                       : verdict.colour == TrayVerdictColour::kDanger ? theme.danger
                                                                                      : colours.secondary;
    // Only the left edge moves, by 4 DIP, so the text is fitted to the narrower width while the
    // hover fill keeps the whole cell.
    D2D1_RECT_F text = cell;
    text.left += 4.0f * s;
    DrawFittedLine(dc, factory, small, TintBrush(brush, verdictColour, 1.0f), LocalizedString(verdict.text), text);
}

}  // namespace quorl::ui
