// The size column of a details row and the row that stands for a content-search result whose
// page has not loaded yet.

#include <algorithm>

#include "core/ui_language.h"
#include "ui/main_renderer.h"
#include "ui/renderer/body_frame.h"
#include "ui/renderer/primitives.h"
#include "ui/renderer/size_text_split.h"
#include "ui/renderer/text_fitting.h"
#include "ui/theme.h"

namespace quorl::ui {

namespace {

constexpr int32_t kTextLoading = 1131;
// The unit of a split size stands in the last 28 DIP of the cell, 4 DIP after the number's room.
constexpr float kUnitWidthDip = 28.0f;
constexpr float kUnitGapDip = 4.0f;

// Whether a size text starts with a number: a decimal digit, or "≥" before a lower bound.
bool StartsWithNumber(const std::wstring& text) {
    return !text.empty() && ((text.front() >= L'0' && text.front() <= L'9') || text.front() == L'\u2265');
}

}  // namespace

void MainRenderer::DrawSizeCell(BodyFrame& frame, const BodyItemState& item, float x, float width) {
    if (!compositor || !compositor->deviceContext || item.row == nullptr) return;
    ID2D1SolidColorBrush* secondary = bodySecondaryBrush.Get();
    if (!secondary) return;
    (void)frame;
    const float s = scale;
    const D2D1_RECT_F& r = item.item_rect;
    const D2D1_COLOR_F remembered = secondary->GetColor();
    // Folders with a size of their own, being sized or offered for sizing, take their states here
    // once the size service fills them; every other row shows its presentation's size.
    const std::wstring& text = item.row->size_text;
    if (text.empty()) return;

    const auto [numberPart, unitPart] = SplitSizeText(text);
    const std::wstring number(numberPart);
    const std::wstring unit(unitPart);
    const float unitWidth = kUnitWidthDip * s;
    if (!number.empty() && StartsWithNumber(number) && width > 1.8f * unitWidth &&
        width - unitWidth >= MeasureText(number, kRowTextRole)) {
        DrawCellText(number, x, width - unitWidth, DWRITE_TEXT_ALIGNMENT_TRAILING, r);
        D2D1_COLOR_F dimmer = remembered;
        dimmer.a *= 0.72f;
        secondary->SetColor(dimmer);
        DrawCellText(unit, x + width - unitWidth + kUnitGapDip * s, unitWidth - kUnitGapDip * s,
                     DWRITE_TEXT_ALIGNMENT_LEADING, r);
    } else {
        const std::wstring shown =
            FitTextEnd(text, width, [this](std::wstring_view t) { return MeasureText(t, kRowTextRole); });
        DrawCellText(shown, x, width, DWRITE_TEXT_ALIGNMENT_TRAILING, r);
    }
    secondary->SetColor(remembered);
}

void MainRenderer::DrawLoadingRow(const D2D1_RECT_F& item, const Theme& theme) {
    if (!compositor || !compositor->deviceContext) return;
    IDWriteTextFormat* format = compositor->secondaryFormat.Get();
    ID2D1SolidColorBrush* brush = SolidBrush(bodySecondaryBrush, ThemeColour(theme, 2));
    if (!format || !brush) return;
    const float s = scale;
    const DWRITE_PARAGRAPH_ALIGNMENT paragraph = format->GetParagraphAlignment();
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    DrawTrimmedText(compositor->deviceContext.Get(), compositor->dwriteFactory.Get(), format, brush,
                    LocalizedString(kTextLoading), item.left + 40.0f * s, item.top, item.right - item.left - 40.0f * s,
                    item.bottom - item.top);
    format->SetParagraphAlignment(paragraph);
}

}  // namespace quorl::ui
