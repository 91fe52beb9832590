// The changes that concern every main window: results of unlocking a drive, probing a share or a
// network folder, and the index host becoming available again for the search panes.

#include <windows.h>

#include <string>

#include "app/window/app_state.h"
#include "app/places/bitlocker_unlock.h"
#include "app/panes/window_ops/pane_search.h"
#include "app/panes/window_ops/pane_unlock_results.h"
#include "app/search/search_form.h"
#include "app/places/share_connect.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_registry.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

constexpr int32_t kStringOffline = 1264;
constexpr int32_t kStringBrowsingLastSnapshot = 1705;

// The full path of a listing entry: search and other multi-folder listings carry it, folder
// listings hold names below the pane's folder.
std::wstring RowFullPath(const app::Tab& pane, const fs::DirEntry& entry) {
    if (!entry.path.empty() || fs::IsVirtualPath(pane.path)) return entry.path;
    std::wstring full = pane.path;
    if (!full.empty() && full.back() != L'\\') full.push_back(L'\\');
    full += entry.name;
    return full;
}

}  // namespace

void ApplyDriveUnlock(AppState& state, const BitLockerUnlockResult& result) {
    ForEachWindow(state, [&result](AppState& window) { ApplyBitLockerUnlockResult(window, result); });
}

void ApplyShareProbe(AppState& state, const ShareConnectResult& result) {
    ForEachWindow(state, [&result](AppState& window) { ApplyShareProbeResult(window, result); });
}

void BroadcastNetworkPathState(AppState& state, const std::wstring& path, bool offline) {
    ForEachWindow(state, [&path, offline](AppState& window) {
        MarkPanesOffline(window, path, offline);
        if (window.hwnd) InvalidateRect(window.hwnd, nullptr, FALSE);
    });
}

void MarkPanesOffline(AppState& window, const std::wstring& path, bool offline) {
    const std::wstring& offline_title = ui::LocalizedString(kStringOffline);
    for (app::Pane* pane : window.tabs.Panes()) {
        if (pane->path != path) continue;
        if (!offline) {
            pane->offline = false;
            // A title the user or a virtual location set stays; only the offline notice goes.
            if (pane->title_override == offline_title) {
                pane->title_override.clear();
                pane->status_text.clear();
            }
        } else if (pane->listing) {
            // Without a snapshot there is nothing to browse read-only; the failed listing shows
            // its own notice.
            pane->offline = true;
            pane->title_override = offline_title;
            pane->status_text = ui::LocalizedString(kStringBrowsingLastSnapshot);
        }
    }
}

bool ShowsSearchOrSettingsTab(const AppState& window) {
    std::wstring kind;
    for (const app::Pane* pane : window.tabs.Panes()) {
        if (!ParseVirtualLocation(pane->path, &kind, nullptr)) continue;
        if (kind == L"search" || kind == L"saved-search" || kind == L"settings") return true;
    }
    return false;
}

void RefreshSearchTabs(AppState& window) {
    std::wstring kind;
    std::wstring query;
    for (app::Pane* pane : window.tabs.Panes()) {
        if (!ParseVirtualLocation(pane->path, &kind, &query) || kind != L"search") continue;
        const app::SearchTextParts parts = app::SplitSearchText(query);
        // Content searches do not depend on the index host's name index.
        if (!parts.content_terms.empty() || !parts.excluded_content_terms.empty()) continue;
        if (pane->listing && pane->caret >= 0 && static_cast<uint64_t>(pane->caret) < pane->RowCount()) {
            pane->restore_path = RowFullPath(*pane, pane->EntryAt(static_cast<uint64_t>(pane->caret)));
        }
        StartTabSearch(window, *pane, query, true);
    }
}

}  // namespace quorl
