// The painter's rounded rectangles, filled and stroked, in a theme brush or the shared brush.

#include "ui/fluent/painter.h"
#include "ui/fluent/painter_colours.h"

#include <algorithm>

namespace quorl::ui::fluent {

using namespace paint_colours;

namespace {

D2D1_ROUNDED_RECT Rounded(const D2D1_RECT_F& rect, float radius) {
    // Direct2D's behaviour for negative radii is undefined; a negative radius draws square corners.
    const float r = std::max(radius, 0.0f);
    return D2D1::RoundedRect(rect, r, r);
}

// The stroke is centred on the outline, so the outline moves in by half the width to keep the whole
// stroke inside the rectangle. The radius stays as given.
void StrokeInside(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, float radius, ID2D1Brush* brush, float width,
                  ID2D1StrokeStyle* style) {
    const float stroke = std::max(width, 1.0f);
    const float inset = stroke / 2;
    const D2D1_RECT_F outline{rect.left + inset, rect.top + inset, rect.right - inset, rect.bottom - inset};
    dc->DrawRoundedRectangle(Rounded(outline, radius), brush, stroke, style);
}

bool ValidSlot(int slot) { return slot >= 0 && static_cast<std::size_t>(slot) < kBrushSlotCount; }

}  // namespace

ID2D1SolidColorBrush* Painter::SharedBrush(const D2D1_COLOR_F& colour) {
    if (sharedBrush) {
        sharedBrush->SetColor(colour);
        return sharedBrush.Get();
    }
    if (!deviceContext || FAILED(deviceContext->CreateSolidColorBrush(colour, &sharedBrush))) {
        sharedBrush.Reset();
        return nullptr;
    }
    return sharedBrush.Get();
}

void Painter::FillRoundedRect(const D2D1_RECT_F& rect, float radius, const D2D1_COLOR_F& colour) {
    if (!deviceContext || !HasArea(rect)) return;
    if (ID2D1SolidColorBrush* brush = SharedBrush(colour)) {
        deviceContext->FillRoundedRectangle(Rounded(rect, radius), brush);
    }
}

void Painter::FillRoundedRectSlot(const D2D1_RECT_F& rect, float radius, int slot) {
    if (!deviceContext || !HasArea(rect) || !ValidSlot(slot)) return;
    if (ID2D1SolidColorBrush* brush = brushes[slot].Get()) {
        deviceContext->FillRoundedRectangle(Rounded(rect, radius), brush);
    }
}

void Painter::StrokeRoundedRect(const D2D1_RECT_F& rect, float radius, const D2D1_COLOR_F& colour, float width) {
    if (!deviceContext || !HasArea(rect)) return;
    if (ID2D1SolidColorBrush* brush = SharedBrush(colour)) {
        StrokeInside(deviceContext, rect, radius, brush, width, strokeStyle.Get());
    }
}

void Painter::StrokeRoundedRectSlot(const D2D1_RECT_F& rect, float radius, int slot, float width) {
    if (!deviceContext || !HasArea(rect) || !ValidSlot(slot)) return;
    if (ID2D1SolidColorBrush* brush = brushes[slot].Get()) {
        StrokeInside(deviceContext, rect, radius, brush, width, strokeStyle.Get());
    }
}

}  // namespace quorl::ui::fluent
