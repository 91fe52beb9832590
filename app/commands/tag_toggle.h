#pragma once

// A tag put on or taken off a set of paths at once, as the tag swatches of the item menu do it:
// taken off when every path carries it, put on the rest otherwise. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace quorl {

class AppState;

namespace app {
struct TagEntry;
}  // namespace app

// Takes the tag off every path when all carry it, else puts it on all of them; the changed files'
// tag streams are rewritten on the worker pool and the window repaints. False, changing nothing,
// for a tag without a name or one the catalog no longer holds, for no paths, and when the paths
// are exactly the active pane's selection and that selection cannot be tagged (drives, servers,
// network locations, the Recycle Bin).
bool ToggleTagOnPaths(AppState& state, const app::TagEntry& tag, const std::vector<std::wstring>& paths);

}  // namespace quorl
