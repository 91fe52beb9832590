/*
 * Turns the row numbers of a pane into full paths, singly or for the whole selection, and tells
 * from a pane's path whether it shows the recycle location.
 */
#include "app/pane_paths.h"

#include <windows.h>

#include "app/app_state.h"
#include "app/virtual_location.h"
#include "fs/path_forms.h"

namespace quorl {

std::wstring TabRowPath(const app::Tab& pane, int32_t row) {
    if (row < 0) return {};
    const fs::DirEntry entry = pane.EntryAt(static_cast<uint64_t>(row));
    if (!entry.path.empty()) return entry.path;
    // Only a real folder can lend its path to a row that has none, so This PC (the empty path) and
    // virtual locations yield nothing here.
    if (entry.placeholder || entry.name.empty() || pane.path.empty() || fs::IsVirtualPath(pane.path)) return {};
    const wchar_t last = pane.path.back();
    return last == L'\\' || last == L'/' ? pane.path + entry.name : pane.path + L"\\" + entry.name;
}

std::vector<std::wstring> SelectedPaths(const app::Tab& pane) {
    std::vector<std::wstring> paths;
    for (const int32_t row : pane.SelectedRows()) {
        std::wstring path = TabRowPath(pane, row);
        if (!path.empty()) paths.push_back(std::move(path));
    }
    return paths;
}

bool IsRecycleBinTab(const app::Tab* pane) {
    std::wstring kind;
    return pane != nullptr && ParseVirtualLocation(pane->path, &kind, nullptr) && kind == L"recycle";
}

}  // namespace quorl
