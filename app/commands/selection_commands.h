#pragma once

// What a pane's selection allows. UI thread only.

#include <cstdint>
#include <vector>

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

// The traits of the pane's current selection. The catalog may be null; then no row of the network
// locations view counts as a saved one.
SelectionTraits DescribeSelection(const app::Tab& pane, const app::PlacesCatalog* catalog);

// The selected rows, ascending, that lie inside the pane's rows and are not marked missing; empty
// without a listing.
std::vector<int32_t> LiveSelectedRows(const app::Tab& pane);

// A pane that shows a folder the background menu and the toolbar may paste into and make items
// in: a location that is not empty, not a "quorl:" location, not an offline snapshot and not a
// bare server. False for null.
bool IsPlainFolderTab(const app::Tab* pane);

// Whether "New folder with selection" may gather the selected rows into a new folder (at least two
// live rows), and whether "Ungroup folder" may empty the selected folders into their parent (every
// selected row live and a folder that is no junction or link). Both only in a plain folder that is
// not the Recycle Bin; false for null.
bool CanGroupSelection(const app::Tab* pane);
bool CanUngroupSelection(const app::Tab* pane);

}  // namespace quorl
