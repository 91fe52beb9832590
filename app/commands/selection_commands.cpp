#include "app/commands/selection_commands.h"

#include <string>
#include <utility>
#include <vector>

#include "app/window/app_state.h"
#include "common/path_text.h"
#include "ui/view_model/window_ops/pane_paths.h"
#include "app/panes/window_ops/virtual_location.h"
#include "ui/view_model/view_model_texts.h"

namespace quorl {

SelectionTraits DescribeSelection(const app::Tab& pane, const app::PlacesCatalog* /*catalog*/) {
    SelectionTraits traits;
    const int32_t count = pane.SelectedCount();
    if (count <= 0) return traits;
    std::wstring kind;
    if (ParseVirtualLocation(pane.path, &kind, nullptr) && kind == L"recycle") {
        traits.kind = 5;
        traits.can_delete = true;
        return traits;
    }
    if (pane.path == L"quorl:networks") {
        // The catalog keeps no saved network locations yet, so no selected row can be one of them.
        traits.kind = 4;
        return traits;
    }
    if (IsUncServerPath(pane.path)) {
        traits.kind = 3;
        return traits;
    }
    if (pane.path.empty() && pane.listing) {
        bool drives = false;
        bool all_locked = true;
        bool can_rename = count == 1;
        for (const int32_t row : pane.SelectedRows()) {
            if (row < 0 || static_cast<uint64_t>(row) >= pane.RowCount()) continue;
            const fs::DirEntry entry = pane.EntryAt(static_cast<uint64_t>(row));
            if (entry.drive_type == 0) continue;
            drives = true;
            if (entry.drive_type == DRIVE_REMOVABLE || entry.drive_type == DRIVE_CDROM) traits.has_ejectable_drive = true;
            if (entry.drive_type == DRIVE_REMOTE) traits.has_network_drive = true;
            if (entry.drive_locked) traits.any_drive_locked = true;
            all_locked = all_locked && entry.drive_locked;
            if (entry.drive_locked || entry.drive_type == DRIVE_CDROM) can_rename = false;
        }
        if (drives) {
            traits.kind = 2;
            traits.all_drives_locked = all_locked;
            traits.can_rename = can_rename;
            return traits;
        }
    }
    traits.kind = 1;
    traits.can_cut = true;
    traits.can_copy = true;
    traits.can_delete = true;
    traits.can_tag = true;
    traits.can_rename = count == 1;
    return traits;
}

}  // namespace quorl
