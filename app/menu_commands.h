#pragma once

// Commands that act on a window's active pane and selection, run by keys, menus and clicks.

#include <cstdint>

namespace quorl {

class AppState;

// Opens the omnibar: mode 0 the address edit, 1 the command list, 3 the project folders.
void ShowOmnibar(AppState& state, int32_t mode);

}  // namespace quorl
