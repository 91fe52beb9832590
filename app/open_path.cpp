/*
 * Loads a path from outside into the window's active pane and repaints. Both entry points share
 * one helper, which makes sure a tab exists before syncing the active pane and gives up if there
 * is still none; only the external one strips quotes first.
 */
#include "app/open_path.h"

#include "app/app_state.h"
#include "app/pane_navigation.h"

namespace quorl {

namespace {

// The active pane loads the path as a launched location and the window shows it.
void ShowInActivePane(AppState& state, const std::wstring& path) {
    state.tabs.EnsureTab();
    if (state.activePane == nullptr) SyncActiveTab(state);
    if (state.activePane == nullptr) return;
    LoadTabLocation(state, *state.activePane, path, 1);
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

}  // namespace

void OpenForwardedPath(AppState& state, const std::wstring& path) { ShowInActivePane(state, path); }

void OpenExternalPath(AppState& state, const std::wstring& path) { ShowInActivePane(state, StripQuotes(path)); }

std::wstring StripQuotes(const std::wstring& path) {
    size_t begin = 0;
    size_t end = path.size();
    while (begin < end && (path[begin] == L'"' || path[end - 1] == L'"')) {
        if (path[begin] == L'"') ++begin;
        // The repeated bounds test keeps end from passing begin: a lone quote is consumed from the
        // front and gives an empty string.
        if (begin < end && path[end - 1] == L'"') --end;
    }
    return path.substr(begin, end - begin);
}

}  // namespace quorl
