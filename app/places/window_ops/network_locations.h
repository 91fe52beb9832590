#pragma once

// The network locations view ("quorl:networks"): the network places saved in the catalog, then
// the network locations that Windows keeps for the user, some of which only Windows can open. The
// system list is read once per process on the worker pool; its result comes back to one window as
// AppMessage::NetworkLocationsReady, is cached, and also makes the sidebar's network rows. UI thread
// only, except where a field says otherwise.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app/places/network_locations_reader.h"

namespace quorl {

class AppState;

namespace app {
struct Tab;
}

// The one load of the process, shared with the job that runs it.
struct NetworkLocationLoad {
    // Set once when the last window closes, never cleared: stops the reader and keeps its result.
    std::atomic<bool> cancel{false};
    // Guards the result fields and `ready`, which the job writes.
    std::mutex lock;
    std::vector<NetworkLocationEntry> result_entries;
    int32_t result_discovery_state = kDiscoveryUnknown;
    int32_t result_error = 0;
    bool result_cancelled = false;
    bool ready = false;
    // UI thread: a job is posted and its result not taken yet; what the last taken result said;
    // the system locations of the last result without error, duplicates removed.
    bool loading = false;
    int32_t shown_error = 0;
    int32_t shown_discovery_state = kDiscoveryUnknown;
    std::vector<NetworkLocationEntry> cached_entries;
};

// The saved network places in catalog order (named by their path when they have no name),
// followed by the system network locations loaded so far, merged.
std::vector<NetworkLocationEntry> MergedNetworkLocations(AppState& state);

// Starts the background load of the system network locations unless one runs or the loads ended.
void RequestNetworkLocations(AppState& state);

// True once the process made its load, so that a volume change or a new UI language reads the
// system locations again only where they were read before.
bool NetworkLocationsLoaded(AppState& state);

// Handler of AppMessage::NetworkLocationsReady: takes the finished load into the cache, rebuilds
// the sidebar's network rows and refills this window's "quorl:networks" panes.
void ApplyNetworkLocations(AppState& state);

// (Re)fills a "quorl:networks" pane from the merged locations, sorted by the pane's sort column
// and direction, keeping its selected rows and caret by path, with the notice of a failed read or
// of network discovery switched off.
void FillNetworkLocationRows(AppState& state, app::Tab& pane);

// When the path is one of the loaded system network locations that open in Windows, queues a shell
// open of it and returns true; false for every other path.
bool OpenSystemNetworkLocation(AppState& state, const std::wstring& path);

// The last window closes: a running read stops, and no result is posted or taken after it.
void CancelNetworkLocations(AppState& state);

// Adds a network path the user came across (a hovered sidebar entry) to the known network
// locations when it is new.
void RememberNetworkLocation(AppState& state, const std::wstring& path);
// Adds the tab's network folder to the network index and reports the result. The network index
// is not built yet: no pane offers the action (its offer is never set), so nothing reaches here.
void AddToNetworkIndex(AppState& state, app::Tab& tab);

}  // namespace quorl
