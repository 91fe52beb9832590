#pragma once

#include <d2d1.h>

#include <cstddef>
#include <optional>

namespace quorl::ui {

// The colours and layout metrics with which one frame of one window is drawn. A plain value: every paint
// builds a fresh one, so a change of dark mode, accent or high contrast shows on the next paint without
// any notification. Colours are straight (not premultiplied) with channels 0..1; metrics are DIPs.
struct Theme {
    // Indices into `metrics` that the drawing code reads by name; the other entries are held as given.
    enum Metric : std::size_t {
        cardCornerRadius = 1,
        controlCornerRadius = 2,
        focusStrokeWidth = 14,
    };
    static constexpr std::size_t kMetricCount = 15;

    D2D1_COLOR_F background;
    D2D1_COLOR_F text;
    D2D1_COLOR_F textSecondary;
    D2D1_COLOR_F textTertiary;
    D2D1_COLOR_F hoverFill;
    D2D1_COLOR_F pressedFill;
    D2D1_COLOR_F selectionFill;
    D2D1_COLOR_F selectionFillInactive;
    D2D1_COLOR_F selectionFillStrong;
    D2D1_COLOR_F selectionFillSubtle;
    D2D1_COLOR_F selectionText;
    D2D1_COLOR_F controlFill;
    D2D1_COLOR_F controlFillHover;
    D2D1_COLOR_F controlFillFocused;
    D2D1_COLOR_F controlFillDisabled;
    D2D1_COLOR_F border;
    D2D1_COLOR_F divider;
    D2D1_COLOR_F strongStroke;
    D2D1_COLOR_F flyoutBackground;
    D2D1_COLOR_F textSecondaryTranslucent;
    D2D1_COLOR_F chromeBackground;
    D2D1_COLOR_F layerBackground;
    D2D1_COLOR_F cardBackground;
    D2D1_COLOR_F accent;
    D2D1_COLOR_F accentLight;
    D2D1_COLOR_F accentDark;
    D2D1_COLOR_F textOnAccent;
    D2D1_COLOR_F danger;
    D2D1_COLOR_F dangerPressed;
    D2D1_COLOR_F surfaceAlt;
    D2D1_COLOR_F dividerAlt;
    D2D1_COLOR_F hoverFillAlt;
    D2D1_COLOR_F selectionFillAlt;
    D2D1_COLOR_F scrollThumb;
    D2D1_COLOR_F chromeBackgroundAlt;
    D2D1_COLOR_F surfaceRaised;
    D2D1_COLOR_F surfaceBase;
    D2D1_COLOR_F surfaceSunken;
    D2D1_COLOR_F markAmber;
    D2D1_COLOR_F markBlue;
    D2D1_COLOR_F overlayBackground;
    D2D1_COLOR_F overlayText;

    float metrics[kMetricCount];
};

// The painter keeps one brush per colour field and indexes the fields by position, so the record must stay
// exactly 42 colours followed by the metrics.
inline constexpr std::size_t kThemeColourCount = 42;
static_assert(offsetof(Theme, metrics) == kThemeColourCount * sizeof(D2D1_COLOR_F));
static_assert(sizeof(Theme) == kThemeColourCount * sizeof(D2D1_COLOR_F) + Theme::kMetricCount * sizeof(float));

// Theme colour n: the n-th colour field of the record counted from 0 (0 the background, 1 the text, ...);
// n must be below kThemeColourCount.
inline const D2D1_COLOR_F& ThemeColour(const Theme& theme, std::size_t n) { return (&theme.background)[n]; }

// The light (dark = false) or dark appearance for an accent colour. Pure: no system calls, no allocation.
Theme BuildTheme(bool dark, const D2D1_COLOR_F& accent);

// The high-contrast appearance from the system colours as they are at the time of the call.
Theme BuildHighContrastTheme();

// True when the system's high-contrast mode is on; a failing query counts as off.
bool IsHighContrast();

// Tests only: makes IsHighContrast answer `on` instead of the system, or ask the system again
// (std::nullopt). The system's own switch cannot serve tests: SPI_SETHIGHCONTRAST fails under Wine,
// and on Windows it changes the whole session.
void SetHighContrastForTesting(std::optional<bool> on);

// True when the system's client-area animations are on; a failing query counts as on.
bool AnimationsEnabled();

// True when 0.2126 R + 0.7152 G + 0.0722 B of the colour's stored channels is below 0.5: such a background
// counts as dark, and such an accent carries white text.
bool IsDarkColour(const D2D1_COLOR_F& colour);

}  // namespace quorl::ui
