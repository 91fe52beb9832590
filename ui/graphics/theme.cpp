/*
 * Builds the complete set of colours and metrics for drawing, either from fixed light and dark
 * palettes combined with an accent colour or from the Windows system colours. Both builders start
 * from a zeroed record, copy the same metrics, fill the colour fields and finish with fields that
 * repeat earlier ones. A colour field left out would stay at zero, which is fully transparent
 * black. The builders do not consult the high-contrast query, so the caller chooses between them.
 * The one piece of mutable state is an atomic override that takes the place of the system's
 * high-contrast answer.
 */
#include "ui/graphics/theme.h"

#include "ui/graphics/accent_shades.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace quorl::ui {

namespace {

// The position gives the meaning: entry 1 (12) is the card corner radius, entry 2 (8) the control
// corner radius and entry 14 (2) the focus stroke, so inserting a value shifts all later ones.
constexpr float kMetrics[Theme::kMetricCount] = {12, 12, 8, 4, 28, 32, 36, 12, 48, 40, 24, 224, 2, 6, 2};

// #RRGGBB with the alpha stored exactly as given.
constexpr D2D1_COLOR_F Rgb(uint32_t rgb, float alpha) {
    // Red sits in the high byte: 0xC42B1C gives red 0xC4 = 196, stored as 196 / 255 = 0.769.
    return D2D1_COLOR_F{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
                        alpha};
}

// Replaces the alpha instead of multiplying it, so the accent's own alpha has no effect on the
// tints made from it.
constexpr D2D1_COLOR_F WithAlpha(const D2D1_COLOR_F& colour, float alpha) {
    return D2D1_COLOR_F{colour.r, colour.g, colour.b, alpha};
}

// A step of k toward white on each colour channel; the alpha is set by the caller.
constexpr D2D1_COLOR_F Mix(const D2D1_COLOR_F& colour, float k, float alpha) {
    // With k = 0.25 a channel of 0.2 becomes 0.2 + 0.8 * 0.25 = 0.4; k = 1 gives white, and a k in
    // 0..1 keeps channels in range.
    return D2D1_COLOR_F{colour.r + (1.0f - colour.r) * k, colour.g + (1.0f - colour.g) * k,
                        colour.b + (1.0f - colour.b) * k, alpha};
}

void SetMetrics(Theme& theme) {
    for (std::size_t i = 0; i < Theme::kMetricCount; ++i) theme.metrics[i] = kMetrics[i];
}

D2D1_COLOR_F SystemColour(int index) {
    const COLORREF value = GetSysColor(index);
    // A COLORREF holds red in its low byte, the reverse of the order Rgb takes, so the shifts
    // differ. It carries no opacity, hence the fixed alpha of 1.
    return D2D1_COLOR_F{static_cast<float>(value & 0xFF) / 255.0f, static_cast<float>((value >> 8) & 0xFF) / 255.0f,
                        static_cast<float>((value >> 16) & 0xFF) / 255.0f, 1.0f};
}

constexpr uint32_t kDanger = 0xC42B1C;

}  // namespace

bool IsDarkColour(const D2D1_COLOR_F& colour) {
    // Alpha is ignored, and a sum of exactly 0.5 counts as light.
    return 0.2126f * colour.r + 0.7152f * colour.g + 0.0722f * colour.b < 0.5f;
}

Theme BuildTheme(bool dark, const D2D1_COLOR_F& acc) {
    Theme t{};
    SetMetrics(t);

    t.accent = acc;
    const auto shades = AccentShades(acc);
    // The indices rely on the order in which AccentShades returns its colours: 3 is the light
    // companion, 2 the dark one.
    t.accentLight = shades[3];
    t.accentDark = shades[2];
    // For an accent of 0x0078D4 the weighted sum is about 0.337 + 0.060 = 0.397, below 0.5, so the
    // text is white.
    t.textOnAccent = IsDarkColour(acc) ? Rgb(0xFFFFFF, 1) : Rgb(0x000000, 1);
    t.danger = Rgb(kDanger, 1);
    // Pressing keeps the same red and lets 15% of what lies beneath show through.
    t.dangerPressed = Rgb(kDanger, 0.85f);

    if (!dark) {
        t.background = Rgb(0xF3F5F1, 1);
        t.text = Rgb(0x303B50, 1);
        t.textSecondary = Rgb(0x66748A, 1);
        t.textTertiary = Rgb(0x929CAE, 1);
        t.hoverFill = Rgb(0x527D70, 0.055f);
        t.pressedFill = Rgb(0x527D70, 0.09f);
        // Low-alpha accent tints the surface below it: over white, an accent channel of 0 comes
        // out as 1 - 0.095 = 0.905.
        t.selectionFill = WithAlpha(acc, 0.095f);
        t.selectionFillInactive = Rgb(0x71877B, 0.075f);
        t.selectionFillStrong = WithAlpha(acc, 0.3f);
        t.selectionFillSubtle = WithAlpha(acc, 0.08f);
        t.selectionText = WithAlpha(acc, 1);
        t.controlFill = Rgb(0xFFFFFF, 0.9f);
        t.controlFillHover = Rgb(0xFFFFFF, 1);
        t.controlFillFocused = Rgb(0xFFFFFF, 1);
        t.controlFillDisabled = Rgb(0xF2F5F0, 0.65f);
        t.border = Rgb(0xDCE3D9, 1);
        t.divider = Rgb(0xE5EAE3, 1);
        t.strongStroke = Rgb(0xA6B5A9, 0.65f);
        t.flyoutBackground = Rgb(0xFFFFFF, 1);
        t.textSecondaryTranslucent = Rgb(0x000000, 0.61f);
        t.chromeBackground = Rgb(0xF1F3EE, 1);
        t.layerBackground = Rgb(0xF7F8F4, 1);
        t.cardBackground = Rgb(0xFFFFFF, 1);
        t.surfaceAlt = Rgb(0xF7F8F4, 1);
        // Copies a field assigned above, so it must stay after the divider; the chrome and layer
        // copies below depend on order in the same way.
        t.dividerAlt = t.divider;
        t.scrollThumb = Rgb(0x9BAF9E, 0.48f);
        t.chromeBackgroundAlt = t.chromeBackground;
        t.surfaceRaised = t.layerBackground;
        t.surfaceBase = Rgb(0xFFFFFF, 1);
        t.surfaceSunken = t.layerBackground;
        t.markAmber = Rgb(0xBCA270, 1);
        t.markBlue = Rgb(0x839FC4, 1);
        t.overlayBackground = Rgb(0x303B50, 0.85f);
        t.overlayText = Rgb(0xFFFFFF, 1);
    } else {
        t.background = Rgb(0x1A1A1A, 1);
        t.text = Rgb(0xFFFFFF, 1);
        t.textSecondary = Rgb(0xFFFFFF, 0.6063f);
        t.textTertiary = Rgb(0xFFFFFF, 0.4f);
        // White at low alpha lightens whichever dark surface is beneath: over 0x1A1A1A (0.102) it
        // gives 0.102 + 0.898 * 0.08 = 0.174.
        t.hoverFill = Rgb(0xFFFFFF, 0.08f);
        // Pressing is fainter than hovering here, while in the light palette it is stronger.
        t.pressedFill = Rgb(0xFFFFFF, 0.06f);
        t.selectionFill = WithAlpha(acc, 0.15f);
        t.selectionFillInactive = Rgb(0xFFFFFF, 0.08f);
        t.selectionFillStrong = Mix(acc, 0.25f, 0.45f);
        t.selectionFillSubtle = Mix(acc, 0.25f, 0.12f);
        // Moves the accent toward white so it stands out as text on dark surfaces: the green of
        // 0x0078D4 rises from 0.471 to 0.656.
        t.selectionText = Mix(acc, 0.35f, 1);
        t.controlFill = Rgb(0xFFFFFF, 0.0605f);
        t.controlFillHover = Rgb(0xFFFFFF, 0.0837f);
        t.controlFillFocused = Rgb(0x1E1E1E, 1);
        t.controlFillDisabled = Rgb(0xFFFFFF, 0.0419f);
        t.border = Rgb(0xFFFFFF, 0.045f);
        t.divider = Rgb(0xFFFFFF, 0.06f);
        t.strongStroke = Rgb(0xFFFFFF, 0.5442f);
        t.flyoutBackground = Rgb(0x2B2B2B, 1);
        t.textSecondaryTranslucent = Rgb(0xFFFFFF, 0.72f);
        t.chromeBackground = Rgb(0x1A1A1A, 1);
        t.layerBackground = Rgb(0x202020, 1);
        t.cardBackground = Rgb(0x272727, 1);
        t.surfaceAlt = Rgb(0x1E1E1E, 1);
        t.dividerAlt = Rgb(0xFFFFFF, 0.08f);
        t.scrollThumb = Rgb(0xFFFFFF, 0.35f);
        t.chromeBackgroundAlt = Rgb(0x1E1E1E, 1);
        t.surfaceRaised = Rgb(0x2C2C2C, 1);
        t.surfaceBase = Rgb(0x202020, 1);
        t.surfaceSunken = Rgb(0x151515, 1);
        t.markAmber = Rgb(0xFFCD70, 1);
        t.markBlue = Rgb(0x78B0E8, 1);
        t.overlayBackground = Rgb(0x000000, 0.6f);
        t.overlayText = Rgb(0xFFFFFF, 1);
    }
    // Runs after both branches because it copies what the chosen palette has just set.
    t.hoverFillAlt = t.hoverFill;
    t.selectionFillAlt = t.selectionFill;
    return t;
}

namespace {

// -1: ask the system; 0 or 1: the answer a test set.
std::atomic<int> g_highContrastForTesting{-1};

}  // namespace

// Folds the three states into one int so that a single atomic store switches them.
void SetHighContrastForTesting(std::optional<bool> on) { g_highContrastForTesting = on ? (*on ? 1 : 0) : -1; }

bool IsHighContrast() {
    if (const int forced = g_highContrastForTesting.load(); forced >= 0) return forced == 1;
    HIGHCONTRASTW contrast{};
    // The call checks this size and fails without it, which would read as high contrast being off.
    contrast.cbSize = sizeof(contrast);
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

bool AnimationsEnabled() {
    BOOL animations = TRUE;
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0)) return true;
    return animations != FALSE;
}

Theme BuildHighContrastTheme() {
    Theme t{};
    SetMetrics(t);

    // High contrast keeps a fixed accent family whatever the user chose, so accent fills stay legible on any
    // system scheme.
    t.accent = Rgb(0x0078D4, 1);
    // Both companions are darker than the accent itself, this one included, and neither comes from
    // AccentShades.
    t.accentLight = Rgb(0x005A9E, 1);
    t.accentDark = Rgb(0x004578, 1);
    t.textOnAccent = Rgb(0xFFFFFF, 1);
    t.danger = Rgb(kDanger, 1);
    t.dangerPressed = Rgb(0xA51910, 1);

    // The system colours are read at every build and never cached, so a scheme change shows on the next frame.
    t.background = SystemColour(COLOR_WINDOW);
    t.text = SystemColour(COLOR_WINDOWTEXT);
    t.textSecondary = SystemColour(COLOR_GRAYTEXT);
    t.textTertiary = SystemColour(COLOR_GRAYTEXT);
    // Hover, pressed and selected share one opaque system colour; selectionText below is the
    // system's matching foreground for it.
    t.hoverFill = SystemColour(COLOR_HIGHLIGHT);
    t.pressedFill = SystemColour(COLOR_HIGHLIGHT);
    t.selectionFill = SystemColour(COLOR_HIGHLIGHT);
    t.selectionFillInactive = SystemColour(COLOR_HIGHLIGHT);
    t.selectionText = SystemColour(COLOR_HIGHLIGHTTEXT);
    t.controlFill = SystemColour(COLOR_WINDOW);
    t.controlFillHover = SystemColour(COLOR_WINDOW);
    t.controlFillFocused = SystemColour(COLOR_WINDOW);
    t.controlFillDisabled = SystemColour(COLOR_BTNFACE);
    t.border = SystemColour(COLOR_WINDOWFRAME);
    t.divider = SystemColour(COLOR_WINDOWFRAME);
    t.strongStroke = SystemColour(COLOR_HIGHLIGHT);
    t.flyoutBackground = SystemColour(COLOR_WINDOW);
    t.textSecondaryTranslucent = SystemColour(COLOR_GRAYTEXT);
    t.chromeBackground = SystemColour(COLOR_WINDOW);
    t.layerBackground = SystemColour(COLOR_WINDOW);
    t.cardBackground = SystemColour(COLOR_WINDOW);
    t.surfaceAlt = SystemColour(COLOR_WINDOW);
    t.dividerAlt = SystemColour(COLOR_WINDOWFRAME);
    t.scrollThumb = SystemColour(COLOR_WINDOWTEXT);
    t.chromeBackgroundAlt = SystemColour(COLOR_BTNFACE);
    t.surfaceRaised = SystemColour(COLOR_WINDOW);
    t.surfaceBase = SystemColour(COLOR_WINDOW);
    t.surfaceSunken = SystemColour(COLOR_BTNFACE);
    t.markAmber = SystemColour(COLOR_WINDOWTEXT);
    t.markBlue = SystemColour(COLOR_WINDOWTEXT);
    // Swaps the window pair, text colour behind and window colour in front, which keeps the
    // scheme's own contrast.
    t.overlayBackground = SystemColour(COLOR_WINDOWTEXT);
    t.overlayText = SystemColour(COLOR_WINDOW);

    // No translucent tints here: blending would produce colours that are not part of the user's
    // scheme.
    t.selectionFillStrong = t.selectionFill;
    t.selectionFillSubtle = t.selectionFill;
    t.hoverFillAlt = t.hoverFill;
    t.selectionFillAlt = t.selectionFill;
    return t;
}

}  // namespace quorl::ui
