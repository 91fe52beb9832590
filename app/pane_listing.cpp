#include "app/pane_listing.h"

#include <vector>

#include "app/app_state.h"
#include "app/window_registry.h"

namespace quorl {

namespace {

// Installs one result in the panes of one window; true when a pane took it.
bool InstallInWindow(AppState& window, const app::WorkResult& result) {
    bool changed = false;
    for (app::Pane* pane : window.tabs.Panes()) {
        if (pane->requested_generation == 0 || pane->requested_generation != result.generation) continue;
        pane->requested_generation = 0;
        pane->loading = false;
        pane->SetListing(result.failed ? nullptr : result.entries);
        changed = true;
        if (pane == window.activePane && !window.frameStats.enumSortRecorded) {
            // The shot's timing file tells how long the start folder took to list and sort.
            window.frameStats.enumSortDoneMs = result.enum_ms + result.sort_ms;
            window.frameStats.enumSortRecorded = true;
        }
    }
    return changed;
}

}  // namespace

bool ApplyListingResults(AppState& state) {
    std::vector<app::WorkResult> results = state.listingResults.TakeAll();
    bool changed = false;
    for (const app::WorkResult& result : results) {
        if (result.cancelled) continue;
        ForEachWindow(state, [&](AppState& window) {
            if (InstallInWindow(window, result)) {
                changed = true;
                if (window.hwnd != nullptr) InvalidateRect(window.hwnd, nullptr, FALSE);
            }
        });
    }
    return changed;
}

}  // namespace quorl
