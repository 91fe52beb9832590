/*
 * Collects the names to mark as cut in one folder: the folder is normalised once, then each cut
 * path's parent is compared with it.
 */
#include "ui/pane_placement.h"

#include <stdexcept>

#include "fs/path_forms.h"

namespace quorl {

void AddCutNames(const std::vector<std::wstring>& cut_paths, const std::wstring& location,
                 std::unordered_set<std::wstring>& names) {
    if (cut_paths.empty() || location.empty() || fs::IsVirtualPath(location)) return;
    const std::wstring folder = fs::ToExtendedPath(location);
    if (folder.empty()) return;
    for (const std::wstring& path : cut_paths) {
        std::wstring parent;
        try {
            parent = fs::ParentDirectory(path);
        } catch (const std::runtime_error&) {
            // One path without a usable parent is skipped; the others still mark their names.
            continue;
        }
        if (parent != folder) continue;
        const size_t separator = path.find_last_of(L"\\/");
        std::wstring name = separator == std::wstring::npos ? path : path.substr(separator + 1);
        // A path ending in a separator gives an empty name.
        if (!name.empty()) names.insert(std::move(name));
    }
}

}  // namespace quorl
