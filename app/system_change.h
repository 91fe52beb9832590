#pragma once

// The system broadcasts the program reacts to: a change of the colour set or of high contrast, a
// volume arriving or leaving, and the end of the user's session. Each is applied once per process.

#include <windows.h>

namespace quorl {

class AppState;

// Kinds of system change.
inline constexpr int kSystemChangeNone = 0;
inline constexpr int kSystemChangeColours = 1;
inline constexpr int kSystemChangeVolumes = 2;
inline constexpr int kSystemChangeQueryEnd = 3;
inline constexpr int kSystemChangeEnd = 4;

// The kind of a window message: colours for WM_SETTINGCHANGE with a null lParam or the exact texts
// "ImmersiveColorSet" or "HighContrast"; volumes for WM_DEVICECHANGE arrival or removal of a volume
// (or with no device header); query end and end for WM_QUERYENDSESSION and WM_ENDSESSION; none for
// everything else.
int ClassifySystemMessage(UINT message, WPARAM wParam, LPARAM lParam);

// Applies a change of the given kind through a window's state; the result is the message's return
// value.
LRESULT ApplySystemChange(AppState& state, int kind, WPARAM wParam);

}  // namespace quorl
