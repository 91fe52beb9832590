#pragma once

// The sort and group choices of the active pane: a column-header click, a sort chosen in a menu and
// a group mode. Each applies at once, is remembered for the pane's folder in the settings, and
// reloads the folder so that the worker pool lists it in the new order or grouping. Runs on the
// UI thread.

namespace quorl {

class AppState;

// Sorts the active pane by the column (0 name, 1 modified, 2 type, 3 size, 4 path, 5 created,
// 6 accessed) in the direction (0 ascending, 1 descending). The starred and recent items keep the
// catalog's order. The first choice in a pane applies even when it equals the current sort.
void SetSortOrder(AppState& state, int column, int direction);

// A click on a column header: the column that sorts ascending now sorts descending; any other click
// sorts by the column ascending.
void ToggleSortColumn(AppState& state, int column);

// Groups the active pane (0 none, 1 name, 2 date, 3 folders and files, 4 size, 5 tag, 6 the sixth
// mode of the listing); a mode the location cannot show is refused. A grouping needs the details
// or content view, so another view becomes details.
void SetGroupMode(AppState& state, int mode);

}  // namespace quorl
