#pragma once

// The system broadcasts the program reacts to: a change of the colour set or of high contrast, a
// volume arriving or leaving, and the end of the user's session. Each is applied once per process:
// every top-level window receives the broadcast, but only the process's system-message window (the
// hidden host window when there is one, else the main window itself) applies it. Also the
// registration of the process for file-association changes.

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
// value. Colours: the dark flag follows the system again when the theme mode is 0, and the accent
// (unless the user chose one), the window material and a repaint follow for every window when this
// is the front window of the registry, else for this window alone. Volumes: the sidebar model is
// marked stale and the same windows repaint. Query end: a forced save, TRUE. End: when the session
// really ends (wParam TRUE), a forced save unless this is a screenshot or test run or the first
// window never finished loading.
LRESULT ApplySystemChange(AppState& state, int kind, WPARAM wParam);

// True when `window` is the process's system-message window: the host window when one exists,
// else the main window itself.
bool IsSystemMessageWindow(const AppState& state, HWND window);

// A main window's handling of a system broadcast. False for a message of no kind, which the window
// handles as usual. Otherwise true with `result` set: the change is applied when the window is the
// system-message window; any other window answers TRUE to WM_QUERYENDSESSION and 0 to the rest.
bool HandleMainWindowSystemMessage(AppState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   LRESULT& result);

// Registers, once per process, a window for the shell's file-association changes, which arrive as
// AppMessage::ShellChangeNotify. Nothing when the desktop folder cannot be located.
void RegisterAssociationChanges(HWND window);
// Ends the registration when there is one.
void UnregisterAssociationChanges();

}  // namespace quorl
