// The start and end of one frame of a borderless popup window.

#include "ui/compositor.h"

#include "ui/painter.h"
#include "ui/popup_window.h"
#include "ui/theme.h"

#include <algorithm>

namespace quorl::ui {

// Opens the frame that EndPopupDraw closes; the popup's content is drawn between the two calls.
// Without a device context both do nothing.
void Compositor::BeginPopupDraw(fluent::Painter& painter, const Theme& theme, bool dark, bool highContrast,
                                bool backdropActive, float scale) {
    if (!deviceContext) return;
    deviceContext->BeginDraw();
    // The background may be translucent, so pixels left in the buffer from an earlier frame would
    // show through without this.
    deviceContext->Clear(D2D1_COLOR_F{0, 0, 0, 0});
    painter.Attach(this);
    painter.SetScale(scale);
    painter.BeginFrame(theme, highContrast);
    D2D1_COLOR_F background = theme.background;
    // Only the alpha of the local copy changes; the theme keeps its own.
    background.a = PopupBackgroundAlpha(dark, highContrast, backdropActive, usesComposition);
    const D2D1_RECT_F client{0, 0, static_cast<float>(width), static_cast<float>(height)};
    painter.FillRoundedRect(client, 0, background);
    // The painter lays a stroke half its width inside the rectangle, so the one-pixel border lands on the
    // outermost ring of pixels.
    painter.StrokeRoundedRect(client, 12 * scale, theme.border, 1.0f);
}

void Compositor::EndPopupDraw() {
    if (!deviceContext) return;
    // Direct2D reports errors of the earlier drawing calls here. After a device loss the frame is
    // not presented.
    const HRESULT result = deviceContext->EndDraw();
    if (IsDeviceLossResult(result)) {
        MarkDeviceLost();
        return;
    }
    Present();
}

// The length is passed on, so the text needs no terminator. Call it between BeginDraw and EndDraw.
void Compositor::DrawWrappedText(IDWriteTextFormat* format, const D2D1_RECT_F& rect, const wchar_t* text,
                                 uint32_t length, const D2D1_COLOR_F& colour) {
    if (!dwriteFactory || !deviceContext || !format || text == nullptr || length == 0) return;
    const float maxWidth = rect.right - rect.left;
    if (!(maxWidth > 0)) return;
    // The height does not limit the text: it starts at the top and is drawn without clipping, so
    // extra lines run past the bottom of the rectangle.
    const float maxHeight = std::max(rect.bottom - rect.top, 1.0f);
    Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
    if (FAILED(dwriteFactory->CreateTextLayout(text, length, format, maxWidth, maxHeight, &layout))) return;
    // Set on this layout only, so the caller's format keeps its own wrapping and alignment.
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
    layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(deviceContext->CreateSolidColorBrush(colour, &brush))) return;
    deviceContext->DrawTextLayout(D2D1_POINT_2F{rect.left, rect.top}, layout.Get(), brush.Get(),
                                  D2D1_DRAW_TEXT_OPTIONS_NONE);
}

}  // namespace quorl::ui
