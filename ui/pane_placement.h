#pragma once

// The panes of the window's active layout tab placed in the panes area: one slot per pane with its
// view and its share of the window's pointer and edit state, one divider per split. UI thread only.

#include <string>
#include <unordered_set>
#include <vector>

namespace quorl {

// Adds to `names` the last component (after the last '\' or '/', the whole path without either) of
// every cut path whose parent folder is `location`. Both sides are compared in extended form and
// case-sensitively, so that "C:\A\b.txt" marks b.txt in a pane at "C:\A" or "\\?\C:\A" but not in
// one at "C:\a". A cut path that cannot be normalised marks nothing, and neither does a location
// that cannot be.
void AddCutNames(const std::vector<std::wstring>& cut_paths, const std::wstring& location,
                 std::unordered_set<std::wstring>& names);

}  // namespace quorl
