#pragma once

// The store of tags, network places, quick access, starred and recent items and workspaces, one
// per process. Built with empty tables and no save running.

#include <mutex>
#include <thread>

namespace quorl::app {

class PlacesCatalog {
public:
    PlacesCatalog() = default;
    // Joins a save that is still running, so that "places.json" is never left half written.
    ~PlacesCatalog() {
        if (saveThread.joinable()) saveThread.join();
    }
    PlacesCatalog(const PlacesCatalog&) = delete;
    PlacesCatalog& operator=(const PlacesCatalog&) = delete;

    std::mutex mutex;
    std::thread saveThread;
};

}  // namespace quorl::app
