/*
 * Derives the colours of a floating card from a theme and draws the output image of a Direct2D
 * effect. MakeCardColors first judges the background's luminance; the resulting dark flag then
 * selects the neutral fills and overlays and the direction in which ContrastAccent moves the
 * accent. High contrast leaves early with theme colours and fully transparent entries.
 */
#include "ui/graphics/card_colors.h"

#include "ui/graphics/theme.h"

#include <wrl/client.h>

namespace quorl::ui {
namespace {

// Theme colour slots the card reads.
constexpr size_t kBackgroundSlot = 0;
// Positions in the theme's colour table; they must stay in step with the order ThemeColour uses.
constexpr size_t kTextSlot = 1;
constexpr size_t kSecondaryTextSlot = 2;
constexpr size_t kControlStateSlot = 4;
constexpr size_t kBorderSlot = 15;
constexpr size_t kLayerSlot = 18;
constexpr size_t kAccentSlot = 23;

D2D1_COLOR_F WithAlpha(D2D1_COLOR_F colour, float alpha) {
    colour.a = alpha;
    return colour;
}

// Weights the channels as stored, without linearising them, and ignores alpha. The weights add up
// to 1, so a grey's luminance equals its channel value.
float Luminance(const D2D1_COLOR_F& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

}  // namespace

D2D1_COLOR_F ContrastAccent(const D2D1_COLOR_F& accent, bool dark) {
    D2D1_COLOR_F c = WithAlpha(accent, 1.0f);
    const float target = dark ? 1.0f : 0.0f;
    // The test comes before the move, so an accent with enough contrast keeps its channels. Black
    // on a dark theme climbs through 0.16, 0.29, 0.41 and 0.50 to 0.58 and stops after five moves.
    for (int move = 0; move < 8; ++move) {
        const float l = Luminance(c);
        if (dark ? l >= 0.58f : l <= 0.42f) break;
        c.r += (target - c.r) * 0.16f;
        c.g += (target - c.g) * 0.16f;
        c.b += (target - c.b) * 0.16f;
    }
    return c;
}

CardColors MakeCardColors(const Theme& theme, bool highContrast) {
    CardColors colours;
    // Set before the high contrast branch, so the flag is valid on both paths.
    colours.dark = Luminance(ThemeColour(theme, kBackgroundSlot)) < 0.5f;
    colours.text = ThemeColour(theme, kTextSlot);
    colours.secondaryText = ThemeColour(theme, kSecondaryTextSlot);
    const D2D1_COLOR_F& themeAccent = ThemeColour(theme, kAccentSlot);
    // The outline takes the text colour here, while dividers keep the theme's border colour.
    // Shadows, the accent wash and the fill over a material get alpha 0, so normal blending shows
    // nothing of them.
    if (highContrast) {
        const D2D1_COLOR_F clear{0, 0, 0, 0};
        colours.fill = ThemeColour(theme, kLayerSlot);
        colours.fillOverMaterial = clear;
        colours.accent = themeAccent;
        colours.accentWash = clear;
        colours.divider = ThemeColour(theme, kBorderSlot);
        colours.hoverFill = ThemeColour(theme, kControlStateSlot);
        colours.border = ThemeColour(theme, kTextSlot);
        colours.shadowLarge = clear;
        colours.shadowSmall = clear;
        colours.themeAccent = themeAccent;
        return colours;
    }
    const bool dark = colours.dark;
    const D2D1_COLOR_F accent = ContrastAccent(themeAccent, dark);
    // An opaque grey, about 0.17 in dark and 0.98 in light themes. The dividers, hover fill and
    // outline below are thin layers of white or black over it.
    const float card = (dark ? 44.0f : 249.0f) / 255.0f;
    colours.fill = D2D1_COLOR_F{card, card, card, 1.0f};
    colours.fillOverMaterial = dark ? D2D1_COLOR_F{card, card, card, 0.28f} : D2D1_COLOR_F{1, 1, 1, 0.32f};
    colours.accent = accent;
    // Built from the adjusted accent, so the tint matches the accent drawn on top of it.
    colours.accentWash = WithAlpha(accent, dark ? 0.16f : 0.1f);
    colours.divider = dark ? D2D1_COLOR_F{1, 1, 1, 0.12f} : D2D1_COLOR_F{0, 0, 0, 0.1f};
    colours.hoverFill = dark ? D2D1_COLOR_F{1, 1, 1, 0.07f} : D2D1_COLOR_F{0, 0, 0, 0.05f};
    colours.border = dark ? D2D1_COLOR_F{1, 1, 1, 0.1f} : D2D1_COLOR_F{0, 0, 0, 0.08f};
    colours.shadowLarge = D2D1_COLOR_F{0, 0, 0, dark ? 0.36f : 0.16f};
    colours.shadowSmall = D2D1_COLOR_F{0, 0, 0, dark ? 0.22f : 0.1f};
    colours.themeAccent = WithAlpha(themeAccent, 1.0f);
    return colours;
}

void DrawEffectOutput(ID2D1DeviceContext* dc, ID2D1Effect* effect, D2D1_POINT_2F offset,
                      D2D1_INTERPOLATION_MODE interpolation, D2D1_COMPOSITE_MODE composite) {
    if (!dc || !effect) return;
    Microsoft::WRL::ComPtr<ID2D1Image> output;
    // GetOutput reports no error code, so the pointer itself is checked. The ComPtr releases the
    // reference it receives.
    effect->GetOutput(&output);
    if (!output) return;
    dc->DrawImage(output.Get(), &offset, nullptr, interpolation, composite);
}

}  // namespace quorl::ui
