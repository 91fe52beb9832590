// The start and end of one frame of a borderless popup window.

#include "ui/graphics/compositor.h"

#include "ui/fluent/painter.h"
#include "ui/graphics/popup_window.h"
#include "ui/graphics/theme.h"

namespace quorl::ui {

void Compositor::BeginPopupDraw(fluent::Painter& painter, const Theme& theme, bool dark, bool highContrast,
                                bool backdropActive, float scale) {
    if (!deviceContext) return;
    deviceContext->BeginDraw();
    deviceContext->Clear(D2D1_COLOR_F{0, 0, 0, 0});
    painter.Attach(this);
    painter.SetScale(scale);
    painter.BeginFrame(theme, highContrast);
    D2D1_COLOR_F background = theme.background;
    background.a = PopupBackgroundAlpha(dark, highContrast, backdropActive, usesComposition);
    const D2D1_RECT_F client{0, 0, static_cast<float>(width), static_cast<float>(height)};
    painter.FillRoundedRect(client, 0, background);
    // The painter lays a stroke half its width inside the rectangle, so the one-pixel border lands on the
    // outermost ring of pixels.
    painter.StrokeRoundedRect(client, 12 * scale, theme.border, 1.0f);
}

void Compositor::EndPopupDraw() {
    if (!deviceContext) return;
    const HRESULT result = deviceContext->EndDraw();
    if (IsDeviceLossResult(result)) {
        MarkDeviceLost();
        return;
    }
    Present();
}

}  // namespace quorl::ui
