#include <utility>

#include "app/places/catalog_save_threads.h"
#include "app/places/places_catalog.h"
#include "app/places/places_file.h"

namespace quorl::app {

namespace {

// How long a debounced save waits after the last change.
constexpr uint64_t kPlacesDebounceMs = 1000;

}  // namespace

PlacesSnapshot PlacesCatalog::Snapshot() {
    PlacesSnapshot snapshot;
    snapshot.workspaces = workspaces;
    snapshot.tags = tags;
    snapshot.network_places = network_places;
    snapshot.quick_access_paths = quick_access_paths;
    snapshot.starred_items = starred_items;
    snapshot.quick_access_badges = quick_access_badges;
    snapshot.recent_items = recent_items;
    snapshot.active_workspace = active_workspace;
    {
        // The copy of the tags states the generation it holds.
        std::lock_guard<std::mutex> hold(tags_mutex);
        snapshot.tags_generation = tags_generation;
    }
    return snapshot;
}

bool PlacesCatalog::SavePlaces() {
    if (!persist_enabled) return true;
    // A file that failed to load, or was never read, is never overwritten.
    if (load_failed || !loaded) return false;
    const PlacesSnapshot snapshot = Snapshot();
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> hold(places_mutex);
        generation = ++places_generation;
        // Should the write fail, the timer tries again a second later.
        places_due_tick = clock.now() + kPlacesDebounceMs;
        pending_places.reset();
    }
    std::lock_guard<std::mutex> writing(places_write_mutex);
    const bool written = WritePlacesJson(snapshot);
    std::lock_guard<std::mutex> hold(places_mutex);
    if (written && places_generation == generation) places_due_tick = 0;
    return written;
}

void PlacesCatalog::MarkPlacesDirty() {
    std::lock_guard<std::mutex> hold(places_mutex);
    ++places_generation;
    places_due_tick = clock.now() + kPlacesDebounceMs;
}

void PlacesCatalog::FlushPlacesIfDue() {
    uint64_t due = 0;
    {
        std::lock_guard<std::mutex> hold(places_mutex);
        due = places_due_tick;
    }
    if (due == 0 || clock.now() < due) return;
    // The due tick stays until a write succeeds, so a failed one is posted again on a later tick.
    PostPlacesSnapshot();
}

void PlacesCatalog::PostPlacesSnapshot() {
    if (!persist_enabled || load_failed || !loaded) return;
    std::optional<std::pair<PlacesSnapshot, uint64_t>> replaced;
    PlacesSnapshot snapshot = Snapshot();
    {
        std::lock_guard<std::mutex> hold(places_mutex);
        replaced = std::move(pending_places);
        pending_places.emplace(std::move(snapshot), places_generation);
        if (!places_thread.joinable()) {
            places_stop = false;
            places_thread = std::thread(PlacesSaveThread, std::ref(*this));
        }
    }
    places_wake.notify_one();
    // A snapshot the thread never took is freed here, outside the lock the thread waits on.
}

void PlacesSaveThread(PlacesCatalog& catalog) {
    std::unique_lock<std::mutex> lock(catalog.places_mutex);
    for (;;) {
        catalog.clock.wait_until(catalog.places_wake, lock, CatalogClock::kNoDeadline,
                                 [&catalog] { return catalog.places_stop || catalog.pending_places.has_value(); });
        if (!catalog.pending_places) {
            if (catalog.places_stop) return;
            continue;
        }
        std::optional<std::pair<PlacesSnapshot, uint64_t>> taken = std::move(catalog.pending_places);
        catalog.pending_places.reset();
        const uint64_t generation = taken->second;
        lock.unlock();
        bool written = false;
        {
            std::lock_guard<std::mutex> writing(catalog.places_write_mutex);
            bool current = false;
            {
                std::lock_guard<std::mutex> hold(catalog.places_mutex);
                current = generation == catalog.places_generation;
            }
            // A newer change moved the due tick; a later snapshot carries it.
            if (current) written = WritePlacesJson(taken->first);
        }
        taken.reset();
        lock.lock();
        if (written && generation == catalog.places_generation) catalog.places_due_tick = 0;
        if (catalog.places_stop && !catalog.pending_places) return;
    }
}

}  // namespace quorl::app
