#include "app/panes/window_ops/pane_unlock_results.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/window/app_state.h"
#include "app/places/bitlocker_unlock.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/places/share_connect.h"
#include "common/ordinal_text.h"
#include "core/ui_language.h"

namespace quorl {

namespace {

using common::EqualsIgnoringCase;

// The reload after an unlock is a background refresh, not one the user asked for.
constexpr int kReloadReasonBackground = 1;

constexpr int32_t kUnlockStringOffline = 1264;
constexpr int32_t kUnlockStringCouldNotOpen = 1265;
constexpr int32_t kUnlockStringSnapshotReadOnly = 1266;
constexpr int32_t kUnlockStringDriveLocked = 2580;
constexpr int32_t kUnlockStringDriveStillLocked = 2582;

// The drive root ("D:\") of a drive path in plain or extended-length form; empty for any other
// path.
std::wstring DriveRootOfPath(std::wstring_view path) {
    if (path.substr(0, 4) == L"\\\\?\\") path.remove_prefix(4);
    if (path.size() < 2 || path[1] != L':') return {};
    wchar_t letter = path[0];
    if (letter >= L'a' && letter <= L'z') letter = static_cast<wchar_t>(letter - L'a' + L'A');
    if (letter < L'A' || letter > L'Z') return {};
    if (path.size() > 2 && path[2] != L'\\' && path[2] != L'/') return {};
    return std::wstring{letter, L':', L'\\'};
}

// Loads each collected location again in one pane: the first that shows it and is idle. Panes
// that are all loading are reloaded together, so none of them keeps waiting for the old answer.
void ReloadCollectedLocations(AppState& window, std::vector<std::wstring> paths) {
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    for (const std::wstring& path : paths) {
        app::Pane* idle = nullptr;
        for (app::Pane* pane : window.tabs.Panes()) {
            if (pane->path == path && !pane->loading) {
                idle = pane;
                break;
            }
        }
        if (idle) {
            LoadTabLocation(window, *idle, path, 0);
        } else {
            ReloadTabsShowing(window, path, kReloadReasonBackground);
        }
    }
    if (window.hwnd) InvalidateRect(window.hwnd, nullptr, FALSE);
}

}  // namespace

void ApplyBitLockerUnlockResult(AppState& window, const BitLockerUnlockResult& result) {
    std::vector<std::wstring> paths;
    const std::wstring locked_title = ui::LocalizedString(kUnlockStringDriveLocked);
    for (app::Pane* pane : window.tabs.Panes()) {
        // This PC shows the drive's state, which has just changed.
        if (pane->path.empty()) {
            if (result.unlocked) paths.push_back(pane->path);
            continue;
        }
        const std::wstring drive = DriveRootOfPath(pane->path);
        if (drive.empty() || !EqualsIgnoringCase(drive, result.drive_root)) continue;
        if (result.unlocked) {
            paths.push_back(pane->path);
        } else if (!pane->loading && !locked_title.empty() && pane->banner_title == locked_title) {
            // A pane that is loading again will show what its new answer says.
            pane->banner_text = ui::LocalizedString(kUnlockStringDriveStillLocked);
        }
    }
    ReloadCollectedLocations(window, std::move(paths));
}

void ApplyShareProbeResult(AppState& window, const ShareConnectResult& result) {
    std::vector<std::wstring> paths;
    for (app::Pane* pane : window.tabs.Panes()) {
        if (pane->loading || !pane->offline) continue;
        const std::wstring root = ShareRootOf(pane->path);
        if (root.empty() || !EqualsIgnoringCase(root, result.share_root)) continue;
        if (result.error == 0) {
            paths.push_back(pane->path);
            continue;
        }
        pane->banner_title =
            ui::LocalizedString(IsServerUnreachableError(result.error) ? kUnlockStringOffline : kUnlockStringCouldNotOpen);
        pane->banner_text = ShareConnectErrorText(result.error);
        if (pane->banner_text.empty()) {
            pane->banner_text = pane->listing ? ui::LocalizedString(kUnlockStringSnapshotReadOnly)
                                              : ui::PickLocalized(L"未登录到此共享。", L"Not signed in to this share.");
        }
    }
    ReloadCollectedLocations(window, std::move(paths));
}

}  // namespace quorl
