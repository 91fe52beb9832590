#pragma once

// The network locations view ("quorl:networks"): the network places saved in the catalog, then
// the network locations that Windows keeps for the user, some of which only Windows can open.
// UI thread only.

#include <string>
#include <vector>

namespace quorl {

class AppState;

namespace app {
struct Tab;
}

// One row of the network locations view.
struct NetworkLocationEntry {
    std::wstring name;
    // A share path (\\server\share or a folder below it) or the path of a shortcut file.
    std::wstring path;
    // The row is handed to the shell instead of being browsed like a folder.
    bool opens_in_windows = false;
};

// The comparison key of a network path: '/' becomes '\', a leading "\\?\UNC\" (any letter case)
// becomes "\\", and trailing backslashes go while the text is longer than three characters.
std::wstring NormalizeNetworkPath(std::wstring_view path);

// `first`, then `second`, without entries that have no path or whose normalised path (ignoring
// case) an earlier entry already has: the first occurrence of a location wins.
std::vector<NetworkLocationEntry> MergeNetworkLocations(const std::vector<NetworkLocationEntry>& first,
                                                        const std::vector<NetworkLocationEntry>& second);

// The saved network places in catalog order (named by their path when they have no name),
// followed by the system network locations loaded so far, merged.
std::vector<NetworkLocationEntry> MergedNetworkLocations(AppState& state);

// Starts the background load of the system network locations unless one runs.
void RequestNetworkLocations(AppState& state);

// (Re)fills a "quorl:networks" pane from the merged locations, sorted by the pane's sort column
// and direction, keeping its selected rows and caret by path.
void FillNetworkLocationRows(AppState& state, app::Tab& pane);

// When the path is one of the loaded system network locations that open in Windows, hands it to
// the shell-open queue and returns true; false for every other path.
bool OpenSystemNetworkLocation(AppState& state, const std::wstring& path);

// Adds a network path the user came across (a hovered sidebar entry) to the known network
// locations when it is new.
void RememberNetworkLocation(AppState& state, const std::wstring& path);
// Adds the tab's network folder to the network index and reports the result. The network index
// is not built yet, so nothing is added.
void AddToNetworkIndex(AppState& state, app::Tab& tab);

}  // namespace quorl
