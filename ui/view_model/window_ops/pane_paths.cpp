/*
 * Turns a pane's selected rows into paths, and tells whether a pane shows the Recycle Bin by
 * parsing its path as a virtual location.
 */
#include "ui/view_model/window_ops/pane_paths.h"

#include <windows.h>

#include "app/window/app_state.h"
#include "app/panes/window_ops/virtual_location.h"
#include "fs/path_forms.h"
#include "ui/view_model/view_model_texts.h"

namespace quorl {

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
    // Testing for null first lets callers pass a missing pane.
    return pane != nullptr && ParseVirtualLocation(pane->path, &kind, nullptr) && kind == L"recycle";
}

}  // namespace quorl
