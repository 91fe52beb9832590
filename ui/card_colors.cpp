/*
 * Derives a floating card's fill, border and shadows from the theme, and draws effect outputs
 * through one function that skips whatever is absent.
 */
#include "ui/card_colors.h"

#include "ui/theme.h"

#include <wrl/client.h>

namespace quorl::ui {
namespace {

// The colour comes in by value, so the theme's own entry keeps its alpha.
D2D1_COLOR_F WithAlpha(D2D1_COLOR_F colour, float alpha) {
    colour.a = alpha;
    return colour;
}

}  // namespace

CardColors MakeCardColors(const Theme& theme, bool highContrast) {
    const D2D1_COLOR_F& b = theme.background;
    CardColors colours;
    // The weights add up to 1, so a grey of 0.4 gives about 0.4 and counts as dark.
    colours.dark = 0.2126f * b.r + 0.7152f * b.g + 0.0722f * b.b < 0.5f;
    // The card is the flyout surface of the theme, made opaque so that nothing behind it shows through
    // where no material is drawn.
    colours.fill = WithAlpha(theme.flyoutBackground, 1.0f);
    colours.border = theme.border;
    // The dark flag, fill and border are already set here, so they hold in high contrast too.
    if (highContrast) {
        colours.translucentFill = D2D1_COLOR_F{0, 0, 0, 0};
        colours.keyShadow = D2D1_COLOR_F{0, 0, 0, 0};
        colours.ambientShadow = D2D1_COLOR_F{0, 0, 0, 0};
        return colours;
    }
    colours.translucentFill = WithAlpha(colours.fill, colours.dark ? 0.72f : 0.78f);
    colours.keyShadow = D2D1_COLOR_F{0, 0, 0, colours.dark ? 0.28f : 0.14f};
    colours.ambientShadow = D2D1_COLOR_F{0, 0, 0, colours.dark ? 0.20f : 0.10f};
    return colours;
}

void DrawEffectOutput(ID2D1DeviceContext* dc, ID2D1Effect* effect, D2D1_POINT_2F offset,
                      D2D1_INTERPOLATION_MODE interpolation, D2D1_COMPOSITE_MODE composite) {
    if (!dc || !effect) return;
    Microsoft::WRL::ComPtr<ID2D1Image> output;
    // GetOutput hands over a reference, which the ComPtr releases on return.
    effect->GetOutput(&output);
    if (!output) return;
    dc->DrawImage(output.Get(), &offset, nullptr, interpolation, composite);
}

}  // namespace quorl::ui
