/*
 * Fills the network locations page and its sidebar rows from the saved places and a list that a
 * worker reads from the system. RequestNetworkLocations posts the read, the worker leaves its
 * result in the shared load and posts a window message, and ApplyNetworkLocations takes the result
 * over and refills the panes. The worker touches only the load, never the AppState: it writes the
 * result fields and `ready` under the lock, while the cached list and the shown fields are set in
 * ApplyNetworkLocations. CancelNetworkLocations sets a flag that each of these steps checks.
 */
#include "app/places/window_ops/network_locations.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <utility>

#include "app/panes/window_tabs.h"
#include "app/places/places_catalog.h"
#include "app/window/app_state.h"
#include "app/window/message_host.h"
#include "app/window/app_messages.h"
#include "core/ui_language.h"
#include "fs/sort_listing.h"

namespace quorl {

namespace {

constexpr int32_t kTextNetworkLocations = 1060;
constexpr int32_t kTextErrorCode = 1260;
constexpr int32_t kTextDiscoveryOffTitle = 2731;
constexpr int32_t kTextDiscoveryOffText = 2732;
constexpr wchar_t kNetworksLocation[] = L"quorl:networks";
// The override of the folder read in the self-test mode: a path of 1 to 32767 characters.
constexpr DWORD kOverrideBuffer = 32768;

fs::DirEntry NetworkRowOf(const NetworkLocationEntry& entry) {
    fs::DirEntry row;
    row.name = entry.name;
    row.path = entry.path;
    // What only the shell can open shows as a file; everything else is browsed like a folder.
    row.is_directory = !entry.opens_in_windows;
    row.attributes = entry.opens_in_windows ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DIRECTORY;
    return row;
}

std::wstring NetworkLocationsOverride(const AppState& state) {
    if (!state.shared.selfTest) return std::wstring();
    std::wstring value(kOverrideBuffer, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"QUORL_TEST_NETWORK_LOCATIONS", value.data(), kOverrideBuffer);
    // On success the length excludes the null. When the buffer is too small, the call returns the
    // size it needs, so a length of 32768 or more means that the value was not copied.
    if (length == 0 || length >= kOverrideBuffer) return std::wstring();
    value.resize(length);
    return value;
}

std::vector<app::SidebarRow> SidebarNetworkRows(const std::vector<NetworkLocationEntry>& entries) {
    std::vector<app::SidebarRow> rows;
    rows.reserve(entries.size());
    for (const NetworkLocationEntry& entry : entries) {
        app::SidebarRow row;
        row.title = entry.name;
        row.detail = entry.opens_in_windows ? std::wstring(ui::PickLocalized(L"由系统打开", L"Opens in Windows")) : entry.path;
        row.location = entry.path;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Visits the matching panes of all tabs, not just the active one, so hidden pages are up to date
// when the user switches to them.
template <typename Visit>
void ForEachNetworksPane(AppState& state, Visit visit) {
    for (const std::unique_ptr<app::LayoutTab>& tab : state.tabs.tabs) {
        if (!tab) continue;
        for (const std::unique_ptr<app::Pane>& pane : tab->panes) {
            if (pane && pane->path == kNetworksLocation) visit(*pane);
        }
    }
}

}  // namespace

// Saved places go in as the first list and the system's entries as the second. A place without a
// name shows its UNC path, and before the first request the second list is empty.
std::vector<NetworkLocationEntry> MergedNetworkLocations(AppState& state) {
    std::vector<NetworkLocationEntry> saved;
    for (const app::NetworkPlace& place : state.places.network_places) {
        saved.push_back(NetworkLocationEntry{place.name.empty() ? place.unc : place.name, place.unc, false});
    }
    const std::shared_ptr<NetworkLocationLoad>& load = state.shared.networkLocations;
    return MergeNetworkLocations(saved, load ? load->cached_entries : std::vector<NetworkLocationEntry>());
}

void RequestNetworkLocations(AppState& state) {
    std::shared_ptr<NetworkLocationLoad>& load = state.shared.networkLocations;
    if (!load) load = std::make_shared<NetworkLocationLoad>();
    // One read runs at a time: `loading` stays set until ApplyNetworkLocations takes the result.
    // Once the load is cancelled, requests do nothing.
    if (load->loading || load->cancel.load()) return;
    load->loading = true;
    const HWND target = MessageHostWindow(state);
    // The job holds its own reference to the load, so the load lives until the job ends even if
    // the window state goes first. The window handle and the override folder are worked out here,
    // on the calling thread, for the same reason.
    state.shared.workerPool.Post([load = load, target, folder = NetworkLocationsOverride(state)] {
        NetworkLocationList list = ReadSystemNetworkLocations(folder, [&load] { return load->cancel.load(); });
        // A read that was cancelled while it ran leaves no result and sends no message.
        if (load->cancel.load()) return;
        {
            const std::lock_guard<std::mutex> guard(load->lock);
            load->result_entries = std::move(list.entries);
            load->result_discovery_state = list.discovery_state;
            load->result_error = list.error;
            load->result_cancelled = list.cancelled;
            load->ready = true;
        }
        // The message carries no data, as the result waits in the load. It is posted after the
        // lock is released, so the receiver does not have to wait for this thread.
        if (target != nullptr) PostMessageW(target, AppMessage::NetworkLocationsReady, 0, 0);
    });
}

bool NetworkLocationsLoaded(AppState& state) { return state.shared.networkLocations != nullptr; }

void ApplyNetworkLocations(AppState& state) {
    const std::shared_ptr<NetworkLocationLoad> load = state.shared.networkLocations;
    if (!load || load->cancel.load()) return;
    {
        const std::lock_guard<std::mutex> guard(load->lock);
        // `ready` is cleared when a result is taken, so a second call for the same result returns
        // here without refilling anything.
        if (!load->ready) return;
        load->ready = false;
        load->loading = false;
        // `loading` is already false at this point, so a new request can follow a cancelled read.
        // The list and the error on show stay as they were.
        if (load->result_cancelled) return;
        load->shown_error = load->result_error;
        load->shown_discovery_state = load->result_discovery_state;
        // A failed read keeps the list of the last good one.
        if (load->result_error == 0) load->cached_entries = MergeNetworkLocations({}, load->result_entries);
    }
    // The sidebar gets the system's entries only; the saved places are merged in just for the
    // panes.
    state.shared.sidebar.networks = SidebarNetworkRows(load->cached_entries);
    ForEachNetworksPane(state, [&state](app::Tab& pane) { FillNetworkLocationRows(state, pane); });
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void FillNetworkLocationRows(AppState& state, app::Tab& pane) {
    std::vector<fs::DirEntry> rows;
    for (const NetworkLocationEntry& entry : MergedNetworkLocations(state)) rows.push_back(NetworkRowOf(entry));
    const uint8_t folders_first = app::GetFolderSortMode();
    // A stable sort keeps the merged order for rows that compare equal, so they do not change
    // places on a refill.
    std::stable_sort(rows.begin(), rows.end(), [&](const fs::DirEntry& a, const fs::DirEntry& b) {
        return app::CompareEntries(a, b, pane.sort_column, pane.sort_direction, folders_first);
    });

    // The rows are rebuilt from scratch, so the selection is carried over by path.
    std::vector<std::wstring> selected_paths;
    std::wstring caret_path;
    // The selected paths must be collected before SetListing, while the row numbers still refer to
    // the old listing. Numbers beyond that listing are skipped.
    const int32_t count = pane.RowCountClamped();
    for (const int32_t row : pane.SelectedRows()) {
        if (row < 0 || row >= count) continue;
        std::wstring path = pane.EntryAt(static_cast<uint64_t>(row)).path;
        // The caret is remembered only when its row is selected; otherwise `caret_path` stays
        // empty and the caret is not restored.
        if (row == pane.caret) caret_path = path;
        selected_paths.push_back(std::move(path));
    }

    pane.title_override = ui::LocalizedString(kTextNetworkLocations);
    pane.SetListing(std::make_shared<const std::vector<fs::DirEntry>>(std::move(rows)));
    pane.ClearSelection();
    int32_t caret_row = -1;
    // A selected path is looked up in the new order: if it was row 2 and a new entry now sorts
    // before it, row 3 is selected. Paths that are gone drop out of the selection. The comparison
    // is exact, including case.
    for (size_t i = 0; i < pane.listing->size(); ++i) {
        const std::wstring& path = (*pane.listing)[i].path;
        if (std::find(selected_paths.begin(), selected_paths.end(), path) == selected_paths.end()) continue;
        const int32_t row = static_cast<int32_t>(i);
        pane.ToggleSelected(row);
        if (!caret_path.empty() && path == caret_path) caret_row = row;
    }
    // Toggling moves the caret to each row it selects, so the remembered one is set last.
    if (caret_row >= 0) {
        pane.caret = caret_row;
        pane.anchor = caret_row;
    }

    const std::shared_ptr<NetworkLocationLoad>& load = state.shared.networkLocations;
    pane.loading = load && load->loading;
    pane.banner_title.clear();
    pane.banner_text.clear();
    if (!load) return;
    if (load->shown_error != 0) {
        pane.banner_title = ui::PickLocalized(L"系统网络位置读取失败", L"Could not read system network locations");
        wchar_t text[64] = {};
        // The localized text is itself the format, so each translation must hold one conversion
        // that fits an unsigned long. The cast through uint32_t keeps a negative error code to its
        // 32 bits.
        swprintf(text, 64, ui::LocalizedString(kTextErrorCode).c_str(),
                 static_cast<unsigned long>(static_cast<uint32_t>(load->shown_error)));
        pane.banner_text = text;
    } else if (load->shown_discovery_state == kDiscoveryDisabled) {
        pane.banner_title = ui::LocalizedString(kTextDiscoveryOffTitle);
        pane.banner_text = ui::LocalizedString(kTextDiscoveryOffText);
    }
}

// Returns true only when the path is a system entry that Windows must open, which is then queued.
// False leaves the opening to the caller, also for saved places and browsable entries.
bool OpenSystemNetworkLocation(AppState& state, const std::wstring& path) {
    const std::shared_ptr<NetworkLocationLoad>& load = state.shared.networkLocations;
    if (!load) return false;
    for (const NetworkLocationEntry& entry : load->cached_entries) {
        if (entry.opens_in_windows && _wcsicmp(entry.path.c_str(), path.c_str()) == 0) {
            // Queues the path as the system listed it, since the caller's may differ in case.
            state.ops.QueueOpen(entry.path);
            return true;
        }
    }
    return false;
}

void CancelNetworkLocations(AppState& state) {
    // Only sets the flag; it does not wait for the worker, whose read polls it through the
    // callback.
    if (state.shared.networkLocations) state.shared.networkLocations->cancel.exchange(true);
}

void RememberNetworkLocation(AppState& state, const std::wstring& path) {
    // The known network locations are the saved places and the system's list; a path that the
    // panes of this window do not show yet (a place just pinned) is shown by refilling them.
    const std::wstring key = NormalizeNetworkPath(path);
    if (key.empty()) return;
    bool listed = false;
    // One pane that shows the path is enough: `listed` then ends the loop and skips the rows of
    // the remaining panes. Both sides are normalized and compared without regard to case, so
    // different spellings of one share match.
    ForEachNetworksPane(state, [&](app::Tab& pane) {
        const int32_t count = pane.RowCountClamped();
        for (int32_t row = 0; row < count && !listed; ++row) {
            listed = CompareStringOrdinal(NormalizeNetworkPath(pane.EntryAt(static_cast<uint64_t>(row)).path).c_str(), -1, key.c_str(), -1,
                                          TRUE) == CSTR_EQUAL;
        }
    });
    if (listed) return;
    // Reached also when no pane shows the page; then nothing is refilled and the window is only
    // repainted.
    ForEachNetworksPane(state, [&state](app::Tab& pane) { FillNetworkLocationRows(state, pane); });
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void AddToNetworkIndex(AppState&, app::Tab&) {}

}  // namespace quorl
