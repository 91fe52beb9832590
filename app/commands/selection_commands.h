#pragma once

// What a pane's selection allows. UI thread only.

#include <cstdint>

#include "app/panes/window_tabs.h"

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

}  // namespace quorl
