#include "app/places/places_catalog.h"

#include <windows.h>

#include <chrono>

namespace quorl::app {

CatalogClock CatalogClock::System() {
    CatalogClock clock;
    clock.now = [] { return static_cast<uint64_t>(GetTickCount64()); };
    clock.wait_until = [](std::condition_variable& wake, std::unique_lock<std::mutex>& lock, uint64_t deadline,
                          const std::function<bool()>& predicate) {
        if (deadline == CatalogClock::kNoDeadline) {
            wake.wait(lock, predicate);
            return;
        }
        const uint64_t now = GetTickCount64();
        const auto span = std::chrono::milliseconds(deadline > now ? deadline - now : 0);
        wake.wait_for(lock, span, predicate);
    };
    return clock;
}

PlacesCatalog::PlacesCatalog() = default;

PlacesCatalog::~PlacesCatalog() {
    // The places thread writes a snapshot it still holds; a change made since is written here.
    EndPlacesSaveThread();
    uint64_t due = 0;
    {
        std::lock_guard<std::mutex> hold(places_mutex);
        due = places_due_tick;
    }
    if (due != 0) SavePlaces();
    // Last: the tags thread makes its final attempt at tags still pending.
    EndTagsSaveThread();
}

void PlacesCatalog::EndPlacesSaveThread() {
    {
        std::lock_guard<std::mutex> hold(places_mutex);
        places_stop = true;
    }
    places_wake.notify_all();
    // A thread is never joined from itself: the join would wait for ever.
    if (places_thread.joinable() && places_thread.get_id() != std::this_thread::get_id()) places_thread.join();
}

void PlacesCatalog::EndTagsSaveThread() {
    {
        std::lock_guard<std::mutex> hold(tags_mutex);
        tags_stop = true;
    }
    tags_wake.notify_all();
    if (tags_thread.joinable() && tags_thread.get_id() != std::this_thread::get_id()) tags_thread.join();
}

}  // namespace quorl::app
