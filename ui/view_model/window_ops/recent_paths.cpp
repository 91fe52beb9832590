/*
 * Passes paths from panes and commands on to the places catalog, leaving out empty and virtual
 * ones, which name no real file or folder.
 */
#include "ui/view_model/window_ops/recent_paths.h"

#include <windows.h>

#include "app/window/app_state.h"
#include "app/places/places_catalog.h"
#include "fs/path_forms.h"

namespace quorl {

void NoteRecentPath(AppState& state, const std::wstring& path, int32_t kind) {
    if (path.empty() || fs::IsVirtualPath(path)) return;
    state.places.AddRecent(path, kind);
}

void RecordRecentLocation(AppState& state, const std::wstring& path) {
    if (path.empty() || fs::IsVirtualPath(path)) return;
    const std::wstring folder = fs::ToExtendedPath(path);
    // A path that yields no extended form is not counted.
    if (folder.empty()) return;
    state.places.CountWorkspaceVisit(folder);
}

}  // namespace quorl
