#pragma once

// The colours of a floating card (toast, hover card, renderer overlays) and the one way effect outputs are
// drawn.

#include <d2d1_1.h>

namespace quorl::ui {

struct Theme;

struct CardColors {
    bool dark = false;                 // the dark variant
    D2D1_COLOR_F fill{};               // opaque card colour
    D2D1_COLOR_F translucentFill{};    // card colour laid over the material
    D2D1_COLOR_F border{};             // 1-pixel border
    D2D1_COLOR_F keyShadow{};          // the larger, softer shadow
    D2D1_COLOR_F ambientShadow{};      // the small shadow that hugs the card
};

// The card colours of the theme; dark when the theme's background has a luminance below 0.5. In high
// contrast nothing is translucent and there are no shadows.
CardColors MakeCardColors(const Theme& theme, bool highContrast);

// Draws the effect's output at the offset with the given modes; nothing without a context or an effect.
void DrawEffectOutput(ID2D1DeviceContext* dc, ID2D1Effect* effect, D2D1_POINT_2F offset,
                      D2D1_INTERPOLATION_MODE interpolation, D2D1_COMPOSITE_MODE composite);

}  // namespace quorl::ui
