/*
 * Picks the fill and text colours of EDIT controls: a dark or light choice passes through the
 * contrast helpers, which ask IsHighContrast() on every call and keep no state, and the Direct2D
 * variants only convert that result.
 */
#include "ui/graphics/edit_colors.h"

#include "ui/graphics/theme.h"

namespace quorl::ui {

COLORREF EditBrushColor(bool dark) { return dark ? RGB(0x1E, 0x1E, 0x1E) : RGB(0xFF, 0xFF, 0xFF); }

COLORREF EditBackgroundColor(bool dark) { return ContrastAwareBackColor(EditBrushColor(dark)); }

COLORREF EditTextColor(bool dark) {
    return ContrastAwareTextColor(dark ? RGB(0xFF, 0xFF, 0xFF) : RGB(0x1A, 0x1A, 0x1A));
}

// The system brush belongs to the system, so a caller must not delete the returned handle as if it
// were its own.
HBRUSH ContrastAwareBrush(HBRUSH brush) { return IsHighContrast() ? GetSysColorBrush(COLOR_WINDOW) : brush; }

COLORREF ContrastAwareBackColor(COLORREF colour) { return IsHighContrast() ? GetSysColor(COLOR_WINDOW) : colour; }

COLORREF ContrastAwareTextColor(COLORREF colour) {
    return IsHighContrast() ? GetSysColor(COLOR_WINDOWTEXT) : colour;
}

D2D1_COLOR_F ColorRefToColorF(COLORREF colour) {
    return D2D1_COLOR_F{static_cast<float>(GetRValue(colour)) / 255.0f, static_cast<float>(GetGValue(colour)) / 255.0f,
                        static_cast<float>(GetBValue(colour)) / 255.0f, 1.0f};
}

D2D1_COLOR_F EditBackgroundColorF(bool dark) { return ColorRefToColorF(EditBackgroundColor(dark)); }

D2D1_COLOR_F EditTextColorF(bool dark) { return ColorRefToColorF(EditTextColor(dark)); }

}  // namespace quorl::ui
