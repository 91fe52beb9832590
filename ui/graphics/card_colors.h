#pragma once

// The colours of a floating card (toast, hover card, renderer overlays) and the one way effect outputs are
// drawn.

#include <d2d1_1.h>

namespace quorl::ui {

struct Theme;

struct CardColors {
    bool dark = false;              // the theme counts as dark
    D2D1_COLOR_F fill{};            // opaque card fill
    D2D1_COLOR_F fillOverMaterial{};  // fill used instead of `fill` where a backdrop material shows through
    D2D1_COLOR_F text{};            // primary text on the card
    D2D1_COLOR_F secondaryText{};   // secondary text, glyphs and outlines
    D2D1_COLOR_F accent{};          // the theme accent pushed away from the card colour, alpha 1
    D2D1_COLOR_F accentWash{};      // `accent` at a low alpha, for tinted backgrounds
    D2D1_COLOR_F divider{};         // thin separators inside the card
    D2D1_COLOR_F hoverFill{};       // a hovered or pressed small button on the card
    D2D1_COLOR_F border{};          // the card's 1-pixel outline
    D2D1_COLOR_F shadowLarge{};     // the wide shadow offset downwards
    D2D1_COLOR_F shadowSmall{};     // the tight contact shadow
    D2D1_COLOR_F themeAccent{};     // the theme accent unchanged (alpha 1 outside high contrast)
};

// The card colours of the theme; dark when the theme's background has a luminance below 0.5. In high
// contrast every colour comes from the theme itself, nothing is translucent and there are no shadows.
CardColors MakeCardColors(const Theme& theme, bool highContrast);

// The accent moved towards white (dark theme) or black (light theme), 16 % of the way at a time and at
// most eight times, until its luminance is at least 0.58 or at most 0.42; alpha 1.
D2D1_COLOR_F ContrastAccent(const D2D1_COLOR_F& accent, bool dark);

// Draws the effect's output at the offset with the given modes; nothing without a context or an effect.
void DrawEffectOutput(ID2D1DeviceContext* dc, ID2D1Effect* effect, D2D1_POINT_2F offset,
                      D2D1_INTERPOLATION_MODE interpolation, D2D1_COMPOSITE_MODE composite);

}  // namespace quorl::ui
