#pragma once

// Where a main window's background clients post their results: the process's hidden host window
// when there is one, so that one window handles each result however many windows are open, else the
// window itself. UI thread only.

#include <windows.h>

namespace quorl {

class AppState;

// The shared host window of the process when one exists, else the window's own handle.
HWND MessageHostWindow(const AppState& state);

}  // namespace quorl
