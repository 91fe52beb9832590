#pragma once

// The merge of a background reload into the listing a pane shows: the rows stay where the user
// sees them, the folder's new state still wins, and renames the pane made itself are not undone by
// a listing that was read before them.

#include <string>
#include <vector>

#include "fs/dir_entry.h"

namespace quorl::app {

// An inline rename that a pane committed, kept until the pane navigates.
struct LocalRename {
    std::wstring old_name;
    std::wstring new_name;
};

// The listing to install after a reload of the shown folder, computed inside the grouping scope of
// the pane's effective group mode (GroupScope):
// - every row comes from `fresh` (its data wins over the installed row's);
// - a fresh entry still named as before one of `local_changes` carries the name the pane gave it,
//   the renames applied oldest first, unless the fresh listing already holds that name;
// - rows of `installed` that the fresh listing still holds (names compared ignoring ASCII case)
//   keep their order; those it no longer holds are gone; a row whose group changed counts as new;
// - new rows keep their fresh order among themselves, and each goes right before the first
//   remaining installed row (after the previous new row) that it sorts before for the column and
//   direction, groups first (EntrySortsBefore), so in a sorted listing it takes its sorted place.
std::vector<fs::DirEntry> FilterListing(const std::vector<fs::DirEntry>& installed,
                                        const std::vector<fs::DirEntry>& fresh,
                                        const std::vector<LocalRename>& local_changes, int column, int direction);

}  // namespace quorl::app
