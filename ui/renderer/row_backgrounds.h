#pragma once

// The backgrounds under the items of a pane body: the colour-label palette and the painter of the
// selection, whose brushes serve one pane for one frame.

#include <wrl/client.h>

#include <array>
#include <cstdint>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

struct Theme;

// The colours a label byte n >= 1 picks from, entry (n - 1) mod 6, as 0xRRGGBB: the window colours
// blue, orange, green, violet, pink and yellow.
inline constexpr std::array<uint32_t, 6> kColourLabelPalette = {0x4CC2FF, 0xF5A65B, 0x7FD88F,
                                                                0xC9A3FF, 0xFF7FA3, 0xE6CC5C};

// The opaque colour of label byte `label` on a dark or a light background: the palette entry, each
// channel times 0.7 on a light one so that it holds against the light surface. False, with `out`
// untouched, for 0 (no label).
bool ColourLabelColour(uint8_t label, bool dark, D2D1_COLOR_F* out);

// The selection of the rows of one pane in one frame: a gradient in the active pane (a plain fill in
// high contrast, when the gradient cannot be made or when the device does not draw its translucent
// stops as given, GradientStopsDrawStraight), the plain fill of an inactive pane, an
// optional outline and the accent bar of the active pane. A brush that cannot be made leaves its
// part out.
class RowSelectionPainter {
public:
    RowSelectionPainter(ID2D1DeviceContext* dc, const Theme& theme, float scale, bool active, bool highContrast,
                        bool outline);
    RowSelectionPainter(const RowSelectionPainter&) = delete;
    RowSelectionPainter& operator=(const RowSelectionPainter&) = delete;

    // The selection of the row whose item rectangle is `rect`.
    void DrawSelection(const D2D1_RECT_F& rect);

    bool HasGradient() const { return gradient_ != nullptr; }

private:
    ID2D1DeviceContext* dc_ = nullptr;
    float scale_ = 1.0f;
    float radius_ = 0.0f;
    bool active_ = false;
    bool outline_ = false;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> fill_;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> accent_;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> outlineBrush_;
    Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> gradient_;
};

// The rectangle inset by `dx` on the left and right and `dy` at the top and bottom; an inset edge
// never crosses the opposite one.
D2D1_RECT_F InsetRowRect(const D2D1_RECT_F& rect, float dx, float dy);

}  // namespace quorl::ui
