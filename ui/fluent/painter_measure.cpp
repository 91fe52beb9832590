// The painter's measuring operations. Widths come from the compositor-side width cache, which is cheaper
// than a layout; heights of wrapped text and label widths come from the layout caches.

#include "ui/fluent/painter.h"

#include "ui/graphics/compositor.h"
#include "ui/graphics/text_formats.h"

#include <algorithm>
#include <cmath>

namespace quorl::ui::fluent {
namespace {

// Tall and deep letters of both scripts, so that a measured line holds every glyph of a row.
constexpr std::wstring_view kRowSample = L"Ag\u6D4B";

}  // namespace

// Empty text gives 0 rather than the minimum, so a caller can tell that there is no chip.
// Otherwise 14 DIP go round the text, rounded up, with a floor of 28 DIP: at scale 1 a text of
// 30.2 gives 45, one of 10 gives 28.
float Painter::MeasureChipWidth(std::wstring_view text) const {
    if (text.empty()) return 0;
    float width = CachedTextWidth(compositor, SmallTextFormat(), text);
    // Written as a negation so that a NaN width also takes the estimate of 12 DIP per UTF-16 unit.
    if (!(width > 0)) width = 12.0f * scale * static_cast<float>(text.size());
    return std::max(std::ceil(width + 14.0f * scale), 28.0f * scale);
}

// At scale 1 a label of 50.3 with an icon and no chevron gives 16 + 24 + 50.3, rounded up to 91.
float Painter::MeasureButtonWidth(std::wstring_view label, std::wstring_view icon, bool chevron) const {
    float width = 16.0f * scale;
    if (!icon.empty()) width += 24.0f * scale;
    if (chevron) width += 20.0f * scale;
    width += CachedTextWidth(compositor, BodyTextFormat(), label);
    return std::max(std::ceil(width), 32.0f * scale);
}

// The measured sample can raise the line above 1.5 times the font size but not lower it. A font
// size of 14 gives 21 + 8 = 29, lifted to the 32 floor at scale 1; a size of 20 gives 38.
float Painter::TextRowHeight() {
    float line = 21.0f * scale;
    if (IDWriteTextFormat* format = BodyTextFormat()) {
        line = 1.5f * format->GetFontSize();
        float width = 0;
        float height = 0;
        if (compositor && compositor->TryZintraMeasureText(kRowSample, format, &width, &height) && height > line) {
            line = height;
        }
    }
    return std::max(std::ceil(line + 8.0f * scale), 32.0f * scale);
}

float Painter::MeasureSmallTextHeight(std::wstring_view text, float width) const {
    // The layout is borrowed from the measure cache, and a later insert may clear that cache, so
    // read the metrics at once and do not keep the pointer.
    IDWriteTextLayout* layout = GetMeasureLayout(compositor, SmallTextFormat(), text, width);
    if (!layout) return 0;
    DWRITE_TEXT_METRICS metrics{};
    if (FAILED(layout->GetMetrics(&metrics))) return 0;
    return std::ceil(metrics.height);
}

// The rectangle grows but does not shrink: width is added on the right with the left edge fixed,
// height evenly about the centre. A rectangle from 10 to 34 with a row height of 32 becomes 6 to
// 38.
D2D1_RECT_F Painter::FitButtonRect(const D2D1_RECT_F& rect, std::wstring_view label, std::wstring_view icon,
                                   bool chevron) {
    D2D1_RECT_F fitted = rect;
    const float width = MeasureButtonWidth(label, icon, chevron);
    if (width > rect.right - rect.left) fitted.right = rect.left + width;
    const float height = TextRowHeight();
    if (height > rect.bottom - rect.top) {
        const float centre = (rect.top + rect.bottom) / 2;
        fitted.top = centre - height / 2;
        fitted.bottom = centre + height / 2;
    }
    return fitted;
}

// Returns the area behind the icon and label, ending 8 DIP after the text but at least 60 DIP
// before the row's right edge. At scale 1, a row from 0 to 300 without an icon and with a text of
// 100 ends at 10 + 100 + 8 = 118.
D2D1_RECT_F Painter::LayoutLabelRow(const D2D1_RECT_F& rect, std::wstring_view text, bool hasIcon) {
    float left = rect.left + 10.0f * scale;
    if (hasIcon) left += 22.0f * scale;  // a 16 DIP icon and a 6 DIP gap
    const float limit = rect.right - 60.0f * scale;
    const float height = std::max(rect.bottom - rect.top, 1.0f);
    float textWidth = 0;
    if (IDWriteTextLayout* layout = GetDrawLayout(compositor, TitleFormat(), text, std::max(limit - left, 1.0f),
                                                  height, DWRITE_TEXT_ALIGNMENT_LEADING)) {
        DWRITE_TEXT_METRICS metrics{};
        if (SUCCEEDED(layout->GetMetrics(&metrics))) textWidth = metrics.width;
    }
    const float end = std::min(left + textWidth + 8.0f * scale, limit);
    // In a narrow row the limit can lie left of the text start; the right edge then stays at that
    // start.
    return D2D1::RectF(rect.left + 2.0f * scale, rect.top + 3.0f * scale, std::max(end, left),
                       rect.bottom - 3.0f * scale);
}

}  // namespace quorl::ui::fluent
