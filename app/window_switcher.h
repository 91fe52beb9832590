#pragma once

// Switching between the program's windows from the keyboard.

#include <windows.h>

namespace quorl {

class AppState;

// The key left of 1 (scan code 0x29, not extended) with Ctrl held and Alt not held steps to the
// next window, with Shift to the previous one. True when it took the key.
bool HandleWindowSwitchKey(AppState& state, LPARAM lParam);

}  // namespace quorl
