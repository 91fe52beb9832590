#pragma once

#include <windows.h>

#include <string>

namespace quorl {

// The main program from its entry to the end of its message loop; returns the exit code.
int RunMainProgram(HINSTANCE instance, int show_command);

// Where "--hang-watch" logs the stalls of the UI thread: "quorl_hang.log" in the Diagnostics folder
// of the per-user data folder; empty when that folder is unknown (the watch then does not start).
std::wstring HangWatchLogPath();

// The first window's rectangle for a start without a saved placement: CW_USEDEFAULT at
// 1600 x 960 times the scale, at the primary work area's corner and no larger than it where that
// size does not fit, replaced in a screenshot run by "--size".
struct WindowPlacement {
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    int width = 1600;
    int height = 960;
};

}  // namespace quorl
