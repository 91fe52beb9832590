/*
 * Works out which actions a pane's selection permits, from the pane's path and the entries of its
 * selected rows, without changing either. DescribeSelection tests the special locations in turn
 * and returns at the first that fits, leaving the ordinary folder as the last case. The two
 * grouping tests instead combine IsPlainFolderTab with LiveSelectedRows, which drops rows that no
 * longer stand for an item.
 */
#include "app/commands/selection_commands.h"

#include <string>
#include <utility>
#include <vector>

#include "app/places/places_catalog.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "fs/path_forms.h"
#include "ui/view_model/window_ops/pane_paths.h"
#include "app/panes/window_ops/virtual_location.h"
#include "ui/view_model/view_model_texts.h"

namespace quorl {

SelectionTraits DescribeSelection(const app::Tab& pane, const app::PlacesCatalog* catalog) {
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
        traits.kind = 4;
        if (catalog == nullptr) return traits;
        // Only saved locations can be removed here; the ones the system found stay.
        for (const int32_t row : pane.SelectedRows()) {
            // A selected row number may lie outside the present rows, so it is checked before
            // EntryAt is asked for it.
            if (row < 0 || static_cast<uint64_t>(row) >= pane.RowCount()) continue;
            if (catalog->FindNetworkPlace(pane.EntryAt(static_cast<uint64_t>(row)).path) >= 0) {
                traits.can_delete = true;
                traits.saved_place_selected = true;
                break;
            }
        }
        return traits;
    }
    if (IsUncServerPath(pane.path)) {
        traits.kind = 3;
        return traits;
    }
    if (pane.path.empty() && pane.listing) {
        bool drives = false;
        // Starts true and is cleared by the first unlocked drive. One locked and one unlocked
        // drive give any_drive_locked true and all_drives_locked false. It is stored only if a
        // drive was found, so a selection without drives never counts as all locked.
        bool all_locked = true;
        bool can_rename = count == 1;
        for (const int32_t row : pane.SelectedRows()) {
            if (row < 0 || static_cast<uint64_t>(row) >= pane.RowCount()) continue;
            const fs::DirEntry entry = pane.EntryAt(static_cast<uint64_t>(row));
            // Rows that are no drives decide nothing here; if there are no others, the selection
            // falls through to the ordinary case below.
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

std::vector<int32_t> LiveSelectedRows(const app::Tab& pane) {
    std::vector<int32_t> rows;
    // Either source of rows is enough: a pane showing content results is read even without a
    // listing.
    if (!pane.listing && !pane.content_results) return rows;
    const uint64_t count = pane.RowCount();
    for (const int32_t row : pane.SelectedRows()) {
        if (row < 0 || static_cast<uint64_t>(row) >= count) continue;
        if (pane.EntryAt(static_cast<uint64_t>(row)).missing) continue;
        rows.push_back(row);
    }
    return rows;
}

bool IsPlainFolderTab(const app::Tab* pane) {
    return pane != nullptr && !pane->path.empty() && !fs::IsVirtualPath(pane->path) && !pane->offline &&
           !IsUncServerPath(pane->path);
}

// Grouping moves items inside one real folder on disk; the Recycle Bin is a "quorl:" location, so
// the plain-folder test keeps it out as well.
bool CanGroupSelection(const app::Tab* pane) {
    // The plain-folder test must come first, as it also rejects null before the pane is
    // dereferenced.
    return IsPlainFolderTab(pane) && LiveSelectedRows(*pane).size() >= 2;
}

bool CanUngroupSelection(const app::Tab* pane) {
    if (!IsPlainFolderTab(pane)) return false;
    const std::vector<int32_t> rows = LiveSelectedRows(*pane);
    // A shorter live list means that some selected row is missing or out of range. Three selected
    // with two live is refused here, while CanGroupSelection accepts it.
    if (rows.empty() || rows.size() != static_cast<size_t>(pane->SelectedCount())) return false;
    for (const int32_t row : rows) {
        const fs::DirEntry entry = pane->EntryAt(static_cast<uint64_t>(row));
        // Emptying a junction or a link would move the items of the folder it points to.
        if (!entry.is_directory || entry.is_reparse_point) return false;
    }
    return true;
}

}  // namespace quorl
