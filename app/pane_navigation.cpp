#include "app/pane_navigation.h"

#include <windows.h>

#include <algorithm>

#include "app/app_state.h"
#include "app/network_access.h"
#include "app/virtual_location.h"
#include "core/ui_language.h"
#include "fs/listing_request.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

constexpr int32_t kStringCouldNotOpen = 1265;
constexpr int32_t kStringFolderCannotBeOpened = 1267;

// The location a pane is moved to: "quorl:" locations as they are, folders in extended-length
// form. A path that cannot be normalised shows the reason in the pane's banner and fails.
bool ResolveNavigationTarget(AppState& state, app::Tab& pane, const std::wstring& requested, std::wstring& target) {
    target = fs::ToExtendedPath(requested);
    if (requested.empty() || !target.empty()) return true;
    pane.banner_title = ui::LocalizedString(kStringCouldNotOpen);
    pane.banner_text = ui::LocalizedString(kStringFolderCannotBeOpened);
    if (state.hwnd) InvalidateRect(state.hwnd, nullptr, FALSE);
    return false;
}

// Requests for these kinds go through the worker pool and belong to one pane alone.
bool IsPooledVirtualKind(const std::wstring& kind) { return kind == L"tag" || kind == L"starred" || kind == L"recent"; }

// Entries of the shared search-key table that point at the pane's outstanding search request
// would route its late answers to a pane that shows something else by now.
void DropSearchKeys(AppState& state, const app::Tab& pane) {
    if (pane.search_request_id == 0) return;
    std::erase_if(state.searchKeys, [&pane](const auto& entry) { return entry.second == pane.search_request_id; });
}

}  // namespace

void CancelPaneListingRequest(AppState& state, const app::Tab& pane) {
    if (pane.requested_generation == 0) return;
    std::wstring kind;
    if (ParseVirtualLocation(pane.path, &kind, nullptr)) {
        if (IsPooledVirtualKind(kind)) state.workerPool.Cancel(pane.requested_generation);
        return;
    }
    // Panes of one window that show the same folder with the same sort share one request.
    for (const app::Pane* other : state.tabs.Panes()) {
        if (other != &pane && other->requested_generation == pane.requested_generation &&
            !fs::IsVirtualPath(other->path)) {
            return;
        }
    }
    state.workerPool.Cancel(pane.requested_generation);
}

void PointPaneAtLocation(AppState& state, app::Tab& pane, const std::wstring& target) {
    CancelPaneListingRequest(state, pane);
    DropSearchKeys(state, pane);
    pane.search_request_id = 0;
    pane.path = target;
    pane.loading = true;
    pane.caret = -1;
    pane.requested_generation = 0;
    // The loader of "quorl:" locations sets their title and banner itself.
    if (fs::IsVirtualPath(target) && target != app::kRecycleBinLocation) return;
    pane.title_override.clear();
    pane.banner_title.clear();
    pane.banner_text.clear();
    pane.offline = false;
}

void LoadTabLocation(AppState& state, app::Tab& pane, const std::wstring& location, [[maybe_unused]] int mode) {
    std::wstring target;
    if (!ResolveNavigationTarget(state, pane, location, target)) return;

    PointPaneAtLocation(state, pane, target);
    // The loader of "quorl:" locations takes over from here; the Recycle Bin is listed by the
    // worker pool like a folder.
    if (fs::IsVirtualPath(target) && target != app::kRecycleBinLocation) return;

    // A listing of the same folder stays on screen while the new one loads.
    if (pane.listing_path != target) pane.SetListing(nullptr);
    // A request the pool already runs for this folder and sort is shared: a new one would replace
    // it, and the pane that waits for it would never get an answer.
    for (const app::Pane* other : state.tabs.Panes()) {
        if (other != &pane && other->requested_generation != 0 && other->path == target &&
            other->sort_column == pane.sort_column && other->sort_direction == pane.sort_direction) {
            pane.requested_generation = other->requested_generation;
            return;
        }
    }
    AnnounceNetworkAccess(NetworkAccess::Listing, target);
    pane.requested_generation = state.workerPool.Submit(target, pane.sort_column, pane.sort_direction, 0);
}

void ReloadTabsShowing(AppState& state, const std::wstring& path, [[maybe_unused]] int reason) {
    const std::wstring normalised = fs::ToExtendedPath(path);
    if (!path.empty() && normalised.empty()) return;
    std::vector<app::Pane*> showing;
    for (app::Pane* pane : state.tabs.Panes()) {
        if (pane->path == normalised) showing.push_back(pane);
    }
    if (showing.empty()) return;
    // The Recycle Bin is listed by the worker pool like a folder; other "quorl:" locations are
    // reloaded by their own loader.
    if (fs::IsVirtualPath(normalised) && normalised != app::kRecycleBinLocation) return;

    for (app::Pane* pane : showing) {
        pane->loading = !pane->listing;
        pane->requested_generation = 0;
    }
    for (size_t i = 0; i < showing.size(); ++i) {
        app::Pane& pane = *showing[i];
        const auto shared = std::find_if(showing.begin(), showing.begin() + i, [&pane](const app::Pane* other) {
            return other->requested_generation != 0 && other->sort_column == pane.sort_column &&
                   other->sort_direction == pane.sort_direction;
        });
        if (shared != showing.begin() + i) {
            pane.requested_generation = (*shared)->requested_generation;
            continue;
        }
        AnnounceNetworkAccess(NetworkAccess::Listing, normalised);
        pane.requested_generation = state.workerPool.Submit(normalised, pane.sort_column, pane.sort_direction, 0);
    }
}

void ReloadActiveTab(AppState& state, int mode) {
    if (state.activePane == nullptr) return;
    const std::wstring location = state.activePane->path;
    LoadTabLocation(state, *state.activePane, location, mode);
}

void NavigateTo(AppState& state, const std::wstring& location) {
    if (state.activePane == nullptr) return;
    app::Tab& pane = *state.activePane;
    std::wstring target;
    if (!ResolveNavigationTarget(state, pane, location, target) || target == pane.path) return;
    LoadTabLocation(state, pane, target, 0);
    if (state.hwnd) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void GoUp(AppState& state) {
    if (state.activePane == nullptr || state.activePane->path.empty() || fs::IsVirtualPath(state.activePane->path)) {
        return;
    }
    const std::wstring parent = fs::ParentDirectory(state.activePane->path);
    // A root's parent is This PC.
    NavigateTo(state, parent == state.activePane->path ? std::wstring() : parent);
}

void ResumeShownFolders(AppState& state) {
    for (app::Pane* pane : ActiveLayoutPanes(state)) {
        if (!pane->listing && !pane->loading) {
            const std::wstring location = pane->path;
            LoadTabLocation(state, *pane, location, 0);
        } else {
            ReloadTabsShowing(state, pane->path, 1);
        }
    }
}

}  // namespace quorl
