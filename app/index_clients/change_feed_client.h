#pragma once

// The client of the index host's change feed, the source of the recent-changes view. Built idle.

#include <atomic>
#include <thread>

namespace quorl::index {

class ChangeFeedClient {
public:
    ChangeFeedClient() = default;
    ~ChangeFeedClient() { Stop(); }
    ChangeFeedClient(const ChangeFeedClient&) = delete;
    ChangeFeedClient& operator=(const ChangeFeedClient&) = delete;

    // Raises the stop flag and joins the connection thread. Safe when idle.
    void Stop() {
        stop.store(true);
        if (connection.joinable()) connection.join();
    }

    std::atomic<bool> stop{false};
    std::thread connection;
};

}  // namespace quorl::index
