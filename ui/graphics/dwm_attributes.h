#pragma once

// Window attribute numbers and values of the desktop window manager that are newer than the
// toolchain's headers. The popups and the main windows style themselves with the same ones.

#include <windows.h>

namespace quorl::ui::dwm {

inline constexpr DWORD kImmersiveDarkMode = 20;
inline constexpr DWORD kWindowCornerPreference = 33;
inline constexpr DWORD kBorderColor = 34;
inline constexpr DWORD kCaptionColor = 35;
inline constexpr DWORD kSystemBackdropType = 38;

// The colour value that asks for no colour at all.
inline constexpr DWORD kColorNone = 0xFFFFFFFE;
inline constexpr DWORD kCornerRound = 2;

// System backdrop types.
inline constexpr DWORD kBackdropNone = 1;
inline constexpr DWORD kBackdropMica = 2;
inline constexpr DWORD kBackdropAcrylic = 3;
inline constexpr DWORD kBackdropMicaAlt = 4;

}  // namespace quorl::ui::dwm
