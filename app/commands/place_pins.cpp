#include "app/commands/place_pins.h"

#include <algorithm>
#include <cstdint>

#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/panes/window_ops/open_selection.h"
#include "app/places/places_catalog.h"
#include "app/places/window_ops/network_locations.h"
#include "app/window/app_state.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

// The menu id of the network-location pin.
constexpr uint32_t kPinNetworkLocationId = 58;
// The layout kind of a free layout tree, which a workspace cannot hold.
constexpr int32_t kFreeLayoutKind = 5;

// The split-layout preset a workspace keeps for the active layout tab: its own preset, or for a
// free tree the preset with as many panes.
int32_t WorkspaceLayoutKind(const AppState& state) {
    const app::LayoutTab* tab = state.tabs.ActiveTab();
    if (tab == nullptr) return 0;
    if (tab->layout_kind != kFreeLayoutKind) return tab->layout_kind;
    const size_t panes = ListLayoutPanes(*tab).size();
    if (panes <= 1) return 0;
    if (panes == 2) return 1;
    if (panes == 3) return 3;
    return 4;
}

}  // namespace

void TogglePinnedWorkspace(AppState& state) {
    const std::wstring folder = TargetFolderPath(state);
    if (folder.empty() || fs::IsVirtualPath(folder)) return;
    app::PlacesCatalog& places = state.places;
    if (places.FindWorkspace(folder) >= 0) {
        places.RemoveWorkspace(folder);
        return;
    }
    places.SaveWorkspace(folder, std::wstring(), WorkspaceLayoutKind(state), ActiveTabPanePaths(state),
                         ActiveTabPaneViewModes(state));
}

std::wstring NetworkPinPath(const AppState& state) {
    std::wstring path = TargetFolderPath(state);
    if (path.empty() && state.activePane != nullptr) path = state.activePane->path;
    return path;
}

void PinNetworkLocation(AppState& state) {
    const std::wstring path = NetworkPinPath(state);
    if (!fs::IsUncPath(path)) return;
    state.places.AddNetworkPlace(path, std::wstring());
    RememberNetworkLocation(state, path);
}

void EnableNetworkPinEntry(std::vector<ui::FluentMenuItem>& entries, const AppState& state) {
    const auto pin = std::find_if(entries.begin(), entries.end(),
                                  [](const ui::FluentMenuItem& entry) { return entry.id == kPinNetworkLocationId; });
    if (pin == entries.end()) return;
    if (!fs::IsUncPath(NetworkPinPath(state))) pin->enabled = false;
}

}  // namespace quorl
