#pragma once

// The right edge of a main window's sidebar is a splitter: a drag sets the sidebar width, stored
// in the setting "sidebar_width" and saved when the drag ends. UI thread only.

#include <windows.h>

namespace quorl {

namespace app {
struct AppSettings;
}

class AppState;

// Whether the client point (pixels) is on the splitter: the sidebar is wider than 60 DIP, the point
// lies at most 4 DIP from its right edge and between its top (included) and bottom (excluded).
bool HitSidebarSplitter(AppState& state, int x, int y);

// The splitter's part of the window's mouse handling, offered WM_LBUTTONDOWN, WM_MOUSEMOVE,
// WM_LBUTTONUP, WM_CAPTURECHANGED and WM_CANCELMODE ahead of the window's own handling. A press on
// the splitter starts the drag and takes the capture; a move sets the width (at least 160 DIP, at
// most MaxSidebarWidth) without saving; the release, a lost capture or a cancelled mode end the
// drag and save the settings, except in a test instance. True when the message was taken: the
// press and the moves of a drag, and the release that ends one; the two other end messages go on
// to the window procedure. A null state takes nothing.
bool HandleSidebarSplitterMouse(AppState* state, HWND window, UINT message, LPARAM lParam);

// What saves the settings at the end of a drag; tests put in one that records the call. Returns
// the one it replaces; null puts the settings store's save back.
using SidebarWidthSaver = bool (*)(const app::AppSettings& settings);
SidebarWidthSaver ReplaceSidebarWidthSaver(SidebarWidthSaver saver);

}  // namespace quorl
