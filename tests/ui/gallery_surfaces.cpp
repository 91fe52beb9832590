/*
 * Draws small fixed scenes with the real rendering helpers, so that a test can compare the
 * resulting pixels with known geometry. For cards, tab and name row, the positions come from a
 * function of the scale alone, which the drawing calls and a reader can call again to learn where
 * to sample. Nothing is kept between calls. The caller has to have a frame open, except for the
 * popup, which opens its own.
 */
#include "tests/ui/gallery_surfaces.h"

#include "ui/graphics/card_colors.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/drawing_helpers.h"
#include "ui/fluent/painter.h"
#include "ui/graphics/search_highlight.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/highlight_terms.h"

#include <string_view>

namespace quorl::test::gallery {

using Microsoft::WRL::ComPtr;

namespace {

// Takes a size rather than a far corner and scales after adding: left 216 and width 160 at scale
// 1.5 give the edges 324 and 564.
D2D1_RECT_F Scaled(float left, float top, float width, float height, float s) {
    return D2D1_RECT_F{left * s, top * s, (left + width) * s, (top + height) * s};
}

}  // namespace

void BeginPopupFrame(ui::Compositor& compositor, ui::fluent::Painter& painter, const ui::Theme& theme, bool dark,
                     float scale) {
    compositor.BeginPopupDraw(painter, theme, dark, false, true, scale);
    const float s = scale;
    painter.DrawText(L"Recent locations", Scaled(16, 12, 228, 24, s), compositor.titleFormat.Get(), theme.text, 0);
    painter.DrawText(L"Documents \u203a Reports", Scaled(16, 48, 228, 20, s), compositor.bodyFormat.Get(),
                     theme.text, 0);
    painter.DrawText(L"Pictures \u203a 2026", Scaled(16, 76, 228, 20, s), compositor.bodyFormat.Get(),
                     theme.textSecondary, 0);
}

CardsLayout CardsLayoutFor(float scale) {
    return CardsLayout{Scaled(24, 24, 160, 100, scale), Scaled(216, 24, 160, 100, scale), 8 * scale};
}

// The last argument of DrawElevatedCard is the flat switch, so true goes with the flat card and
// false with the raised one. Both share colours and radius, leaving the shadow as the difference.
void DrawCards(ID2D1DeviceContext* dc, const ui::Theme& theme, float scale) {
    const CardsLayout layout = CardsLayoutFor(scale);
    const ui::CardColors colours = ui::MakeCardColors(theme, false);
    ui::DrawElevatedCard(dc, layout.flat, layout.radius, colours, scale, true);
    ui::DrawElevatedCard(dc, layout.raised, layout.radius, colours, scale, false);
}

TabLayout TabLayoutFor(float scale) {
    return TabLayout{Scaled(40, 30, 180, 40, scale), 8 * scale, 6 * scale, 2 * scale};
}

void DrawFlaredTab(ID2D1DeviceContext* dc, const ui::Theme& theme, float scale) {
    const TabLayout layout = TabLayoutFor(scale);
    const ui::CornerRadii radii{layout.topRadius, layout.bottomRadius, true};
    ComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(dc->CreateSolidColorBrush(theme.cardBackground, &brush))) return;
    ui::FillRoundedRectGeometry(dc, brush.Get(), layout.tab, radii);
    // One brush serves both fills, so the tab has to be filled before the recolouring. The band
    // goes on last, over the tab's top rows: 2 * 1.5 = 3 pixels at scale 1.5.
    brush->SetColor(theme.accent);
    ui::FillRoundedRectEdgeBand(dc, brush.Get(), layout.tab, radii, layout.band, false);
}

D2D1_POINT_2F NameOriginFor(float scale) { return D2D1_POINT_2F{20 * scale, 18 * scale}; }

ComPtr<IDWriteTextLayout> DrawHighlightedName(ui::Compositor& compositor, const ui::Theme& theme, float scale) {
    ID2D1DeviceContext* dc = compositor.deviceContext.Get();
    if (!dc || !compositor.dwriteFactory || !compositor.bodyFormat) return nullptr;
    const std::wstring_view name = kHighlightedName;
    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(compositor.dwriteFactory->CreateTextLayout(name.data(), static_cast<UINT32>(name.size()),
                                                          compositor.bodyFormat.Get(), 260 * scale, 24 * scale,
                                                          &layout))) {
        return nullptr;
    }
    // The match ignores case: "report" finds "Report" at position 7, length 6.
    const std::vector<ui::HighlightRange> ranges =
        ui::FindHighlightRanges(name, ui::HighlightTerms(L"", kHighlightQuery));
    const D2D1_POINT_2F origin = NameOriginFor(scale);
    const D2D1_RECT_F clip{0, 0, kNamePageSize.width * scale, kNamePageSize.height * scale};
    // Marks go down before the text so that the letters lie on top of the box. Both use the same
    // origin, otherwise the box would slip away from its word.
    ui::DrawNameHighlights(&compositor, layout.Get(), origin, clip, ranges, theme, scale);
    ComPtr<ID2D1SolidColorBrush> text;
    // A null return here can still leave marks on the page without their text.
    if (FAILED(dc->CreateSolidColorBrush(theme.text, &text))) return nullptr;
    dc->DrawTextLayout(origin, layout.Get(), text.Get());
    return layout;
}

}  // namespace quorl::test::gallery
