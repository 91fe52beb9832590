#include "app/places/window_ops/network_locations.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "app/window/app_state.h"
#include "app/places/places_catalog.h"
#include "app/panes/window_tabs.h"
#include "core/ui_language.h"
#include "fs/sort_listing.h"

namespace quorl {

namespace {

constexpr int32_t kTextNetworkLocations = 1060;

bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

fs::DirEntry RowOf(const NetworkLocationEntry& entry) {
    fs::DirEntry row;
    row.name = entry.name;
    row.path = entry.path;
    // What only the shell can open shows as a file; everything else is browsed like a folder.
    row.is_directory = !entry.opens_in_windows;
    row.attributes = entry.opens_in_windows ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DIRECTORY;
    return row;
}

}  // namespace

std::wstring NormalizeNetworkPath(std::wstring_view path) {
    std::wstring key(path);
    std::replace(key.begin(), key.end(), L'/', L'\\');
    constexpr std::wstring_view kExtendedUnc = L"\\\\?\\UNC\\";
    if (key.size() >= kExtendedUnc.size() &&
        CompareStringOrdinal(key.data(), static_cast<int>(kExtendedUnc.size()), kExtendedUnc.data(),
                             static_cast<int>(kExtendedUnc.size()), TRUE) == CSTR_EQUAL) {
        key.replace(0, kExtendedUnc.size(), L"\\\\");
    }
    while (key.size() > 3 && key.back() == L'\\') key.pop_back();
    return key;
}

std::vector<NetworkLocationEntry> MergeNetworkLocations(const std::vector<NetworkLocationEntry>& first,
                                                        const std::vector<NetworkLocationEntry>& second) {
    std::vector<NetworkLocationEntry> merged;
    std::vector<std::wstring> keys;
    for (const std::vector<NetworkLocationEntry>* list : {&first, &second}) {
        for (const NetworkLocationEntry& entry : *list) {
            if (entry.path.empty()) continue;
            std::wstring key = NormalizeNetworkPath(entry.path);
            if (std::any_of(keys.begin(), keys.end(), [&key](const std::wstring& k) { return EqualIgnoringCase(k, key); })) {
                continue;
            }
            keys.push_back(std::move(key));
            merged.push_back(entry);
        }
    }
    return merged;
}

std::vector<NetworkLocationEntry> MergedNetworkLocations(AppState& state) {
    std::vector<NetworkLocationEntry> saved;
    for (const app::NetworkPlace& place : state.places.network_places) {
        saved.push_back(NetworkLocationEntry{place.name.empty() ? place.unc : place.name, place.unc, false});
    }
    // The system network locations come from the user's network shortcuts folder, which this
    // program does not read yet; the saved places stand alone until it does.
    return MergeNetworkLocations(saved, {});
}

void RequestNetworkLocations(AppState&) {
    // Nothing to load: the reader of the system network locations is not part of the program yet,
    // so the view shows the saved places only (MergedNetworkLocations).
}

void FillNetworkLocationRows(AppState& state, app::Tab& pane) {
    std::vector<fs::DirEntry> rows;
    for (const NetworkLocationEntry& entry : MergedNetworkLocations(state)) rows.push_back(RowOf(entry));
    const uint8_t folders_first = app::GetFolderSortMode();
    std::stable_sort(rows.begin(), rows.end(), [&](const fs::DirEntry& a, const fs::DirEntry& b) {
        return app::CompareEntries(a, b, pane.sort_column, pane.sort_direction, folders_first);
    });

    // The rows are rebuilt from scratch, so the selection is carried over by path.
    std::vector<std::wstring> selected_paths;
    std::wstring caret_path;
    if (pane.listing) {
        const int32_t count = static_cast<int32_t>(pane.listing->size());
        for (const int32_t row : pane.SelectedRows()) {
            if (row < 0 || row >= count) continue;
            const std::wstring& path = (*pane.listing)[static_cast<size_t>(row)].path;
            selected_paths.push_back(path);
            if (row == pane.caret) caret_path = path;
        }
    }

    pane.title_override = ui::LocalizedString(kTextNetworkLocations);
    pane.SetListing(std::make_shared<const std::vector<fs::DirEntry>>(std::move(rows)));
    pane.ClearSelection();
    for (size_t i = 0; i < pane.listing->size(); ++i) {
        const std::wstring& path = (*pane.listing)[i].path;
        if (std::find(selected_paths.begin(), selected_paths.end(), path) == selected_paths.end()) continue;
        const int32_t row = static_cast<int32_t>(i);
        pane.ToggleSelected(row);
        if (!caret_path.empty() && path == caret_path) {
            pane.caret = row;
            pane.anchor = row;
        }
    }
    pane.loading = false;
}

// The system network locations are not loaded by this program yet, so no path is one of them and
// every path stays with the panes.
bool OpenSystemNetworkLocation(AppState&, const std::wstring&) { return false; }

// The known network locations are the saved places and the system's list; this program keeps no
// list of its own that a hovered path could join yet.
void RememberNetworkLocation(AppState&, const std::wstring&) {}

void AddToNetworkIndex(AppState&, app::Tab&) {}

}  // namespace quorl
