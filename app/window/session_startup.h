#pragma once

// The saved session taken over when the program starts: session.json is read once, after the first
// window's state exists and before that window is created, and its pieces go to the first window
// (placement, tab strip, name and colour, sidebar and details panel), to the process (dark theme,
// staging tray, undo history, closed windows) and to the queue of windows still to be opened. A
// file that cannot be read leaves every default as it is. UI thread only.

#include <windows.h>

#include <optional>

#include "app/settings/session_data.h"

namespace quorl {

class AppState;

// How the first window appears after a session was taken over.
struct FirstWindowPlacement {
    // The window's rectangle in screen coordinates; none when the session holds no rectangle.
    std::optional<RECT> rect;
    bool maximized = false;
};

// Reads session.json and takes it over, unless the run is a test instance that did not ask for
// persistence; without a readable session nothing changes and no placement is given.
FirstWindowPlacement LoadStartupSession(AppState& first);

// Takes over a session that has been read.
FirstWindowPlacement ApplyStartupSession(AppState& first, app::SessionData&& session);

// The first window's screen rectangle for the session's saved (workspace) rectangle: none unless
// its right edge lies right of its left edge; one that lies on no monitor is put at the top-left
// corner of the primary monitor's work area, its size limited to that work area.
std::optional<RECT> SessionWindowRect(const app::SessionData& session);

// At WM_CREATE of the first window: restores the session's tab strip, then opens the launch path
// in a tab of its own when one was given; without saved tabs the first pane loads the start
// location. A start that begins afresh ("startup_open" 1, no restore forced by an update) and the
// screenshot runs restore no tabs, and then the queued session windows are dropped too.
void OpenFirstWindowStart(AppState& state);

}  // namespace quorl
