#pragma once

// The one way in which the program's menus, toolbar, selection bar, omnibar, keys and clickable
// elements run a command: its id (app/commands/command_table.h) handed to DispatchMenuCommand on the
// window's UI thread.

#include <cstdint>

namespace quorl {

class AppState;

// Runs the command of the id on the window's active pane and selection, then repaints the window.
// A command whose selection requirement fails does nothing and says nothing; an id that names no
// command only repaints; an id whose command cannot run is dropped. The commands on the selection
// wait while content-search rows are being resolved and run again once they are, and a view that
// the pane shows already repaints nothing.
void DispatchMenuCommand(AppState& state, int32_t id);

}  // namespace quorl
