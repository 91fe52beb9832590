#pragma once

#include <windows.h>

namespace quorl {

// The main program from its entry to the end of its message loop; returns the exit code.
int RunMainProgram(HINSTANCE instance, int show_command);

// The first window's rectangle for a start without a saved placement: CW_USEDEFAULT at
// 1600 x 960 times the scale, replaced in a screenshot run by "--size".
struct WindowPlacement {
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    int width = 1600;
    int height = 960;
};

}  // namespace quorl
