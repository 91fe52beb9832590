#pragma once

// What a pane's selection allows, and the hand-over of file operations on it to the operation
// manager. UI thread only; commands never do file work themselves.

#include <cstdint>

#include "app/panes/window_tabs.h"
#include "ops/ops_manager.h"

namespace quorl {

class AppState;

namespace app {
class PlacesCatalog;
}

// What the selection of a pane allows. All zero when nothing is selected.
struct SelectionTraits {
    // 0 nothing selected, 1 an ordinary location, 2 drive rows of the drive list, 3 a bare network
    // server, 4 the network locations view, 5 the Recycle Bin.
    uint8_t kind = 0;
    bool can_cut = false;
    bool can_copy = false;
    bool can_delete = false;
    bool can_rename = false;
    bool can_tag = false;
    bool has_ejectable_drive = false;
    bool has_network_drive = false;
    bool any_drive_locked = false;
    bool all_drives_locked = false;
    bool saved_place_selected = false;
};

// The traits of the pane's current selection. The catalog may be null.
SelectionTraits DescribeSelection(const app::Tab& pane, const app::PlacesCatalog* catalog);

// Hands the request to the window's operation manager. True only when the manager took it and a
// worker of it will carry it out; a request that merely waits in the queue reports false. A request
// the manager refuses is reported to the user with a toast.
bool SubmitFileOperation(AppState& state, ops::OpRequest request);

// Restores the active pane's selected Recycle Bin items through one restore request.
void RestoreSelectedFromRecycleBin(AppState& state);

}  // namespace quorl
