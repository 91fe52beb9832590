/*
 * Works on the text alone, without asking the file system.
 */
#include "index/host/parent_folder.h"

namespace quorl::index {

std::wstring ParentFolderOf(std::wstring_view path) {
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring_view::npos) return std::wstring(path);
    std::wstring parent(path.substr(0, slash));
    // "C:\a.txt" is cut to "C:", which becomes "C:\".
    if (parent.size() == 2 && parent[1] == L':') parent.push_back(L'\\');
    return parent;
}

}  // namespace quorl::index
