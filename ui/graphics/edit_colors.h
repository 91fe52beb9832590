#pragma once

// The colours of the native EDIT controls in the program's drawn windows: the inline edits of a main
// window, the popup menu's search field, the colour picker's fields and the other windows' text
// boxes. High contrast is asked at every call (IsHighContrast), so switching it takes effect at an
// EDIT's next paint without a restart.

#include <windows.h>
#include <d2d1.h>

namespace quorl::ui {

// Background and text of an EDIT: the system window colours in high contrast, else 0x1E1E1E and
// white (dark) or white and 0x1A1A1A (light), as COLORREF.
COLORREF EditBackgroundColor(bool dark);
COLORREF EditTextColor(bool dark);

// The system window brush in high contrast, else `brush`.
HBRUSH ContrastAwareBrush(HBRUSH brush);
// The system window colour, or window text colour, in high contrast; else the colour given.
COLORREF ContrastAwareBackColor(COLORREF colour);
COLORREF ContrastAwareTextColor(COLORREF colour);

// The two colours as Direct2D colours (each channel / 255, alpha 1), for the engine-drawn EDITs.
D2D1_COLOR_F EditBackgroundColorF(bool dark);
D2D1_COLOR_F EditTextColorF(bool dark);
// A COLORREF as a Direct2D colour, alpha 1.
D2D1_COLOR_F ColorRefToColorF(COLORREF colour);

// The solid brush an inline EDIT's background is filled with in normal contrast: 0x1E1E1E (dark)
// or white (light).
COLORREF EditBrushColor(bool dark);

}  // namespace quorl::ui
