#pragma once

// The client of the per-user network folder index agent, one per process. Built idle with the
// pipe name of the current user's agent; it connects only when started.

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/unique_handle.h"
#include "common/user_identity.h"
#include "index/query/network_root.h"

namespace quorl::index {

class NetworkIndexClient {
public:
    // The agent of the user and logon of this process.
    NetworkIndexClient() : NetworkIndexClient(NetworkIndexPipeName(ReadUserIdentity(GetCurrentProcess()))) {}
    // An empty name means there is no agent pipe to open (the user identity was incomplete).
    explicit NetworkIndexClient(std::wstring pipe_name) : pipeName(std::move(pipe_name)) {}
    ~NetworkIndexClient();
    NetworkIndexClient(const NetworkIndexClient&) = delete;
    NetworkIndexClient& operator=(const NetworkIndexClient&) = delete;

    // Cancels the pipe's I/O, closes it and joins the client's thread. Safe when idle.
    void Stop();

    // A copy of the configured roots, taken under the client's lock; empty until the agent has
    // reported them.
    std::vector<NetworkIndexRoot> Roots() const;
    // Replaces the roots; the client's thread calls it for every report of the agent.
    void StoreRoots(std::vector<NetworkIndexRoot> roots);

    std::wstring pipeName;
    common::UniqueFile pipe;
    std::thread worker;

private:
    mutable std::mutex mutex_;
    std::vector<NetworkIndexRoot> roots_;
};

}  // namespace quorl::index
