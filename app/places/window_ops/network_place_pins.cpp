/*
 * Forgets the selected saved places of a "quorl:networks" pane in the catalog, then fills the
 * panes of that view in the window again; the saved paths are collected before the first removal,
 * and the refill comes last because it reads the changed catalog.
 */
#include "app/places/window_ops/network_place_pins.h"

#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_tabs.h"
#include "app/places/places_catalog.h"
#include "app/places/window_ops/network_locations.h"
#include "app/window/app_state.h"
#include "app/window/window_repaint.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {

namespace {

constexpr wchar_t kNetworksLocation[] = L"quorl:networks";

}  // namespace

void RefillNetworkLocationPanes(AppState& state) {
    for (const std::unique_ptr<app::LayoutTab>& layout : state.tabs.tabs) {
        if (!layout) continue;
        for (const std::unique_ptr<app::Pane>& pane : layout->panes) {
            if (pane && pane->path == kNetworksLocation) FillNetworkLocationRows(state, *pane);
        }
    }
}

bool RemoveSelectedNetworkPlaces(AppState& state) {
    const app::Tab* tab = state.activePane;
    if (tab == nullptr || tab->path != kNetworksLocation) return false;
    std::vector<std::wstring> saved;
    for (const std::wstring& path : SelectedPaths(*tab)) {
        if (state.places.FindNetworkPlace(path) >= 0) saved.push_back(path);
    }
    bool removed = false;
    // The call stands left of ||, so that a first success does not short-circuit the removal of
    // the remaining paths.
    for (const std::wstring& path : saved) removed = state.places.RemoveNetworkPlace(path) || removed;
    if (!removed) return false;
    RefillNetworkLocationPanes(state);
    Repaint(state);
    return true;
}

}  // namespace quorl
