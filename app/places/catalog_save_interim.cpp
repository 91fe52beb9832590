#include "app/places/places_catalog.h"

#include <mutex>

namespace quorl::app {

// Stand-ins for the catalog's saves until its files are written: they keep the bookkeeping that
// the saves leave in memory (generations, the due tick, the pending tags copy) and write nothing.

bool PlacesCatalog::SavePlaces() {
    if (!persist_enabled) return true;
    if (load_failed) return false;
    std::lock_guard<std::mutex> hold(places_mutex);
    ++places_generation;
    pending_places.reset();
    places_due_tick = 0;
    return true;
}

void PlacesCatalog::MarkPlacesDirty() {
    std::lock_guard<std::mutex> hold(places_mutex);
    ++places_generation;
    places_due_tick = clock.now() + 1000;
}

void PlacesCatalog::ScheduleTagSave() {
    if (!persist_enabled || load_failed) return;
    {
        std::lock_guard<std::mutex> hold(tags_mutex);
        ++tags_generation;
        pending_tags.emplace(tags, tags_generation);
    }
    MarkPlacesDirty();
}

}  // namespace quorl::app
