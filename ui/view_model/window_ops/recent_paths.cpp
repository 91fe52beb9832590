#include "ui/view_model/window_ops/recent_paths.h"

#include <windows.h>

#include "app/window/app_state.h"
#include "app/places/places_catalog.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

uint64_t FileTimeNow() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace

void NoteRecentPath(AppState& state, const std::wstring& path, int32_t kind) {
    if (path.empty() || fs::IsVirtualPath(path)) return;
    state.places.NoteRecentItem(path, kind, FileTimeNow());
}

void RecordRecentLocation(AppState& state, const std::wstring& path) {
    if (path.empty() || fs::IsVirtualPath(path)) return;
    const std::wstring folder = fs::ToExtendedPath(path);
    if (folder.empty()) return;
    state.places.CountWorkspaceVisit(folder);
}

}  // namespace quorl
