/*
 * Stops the network index client's worker and keeps the reported roots behind a mutex. Stop
 * cancels pipe I/O before the join to release a blocked worker, and closes the pipe afterwards
 * because the worker may use it until then.
 */
#include "app/index_clients/network_index_client.h"

namespace quorl::index {

// Destroying a std::thread that is still joinable would terminate the program.
NetworkIndexClient::~NetworkIndexClient() { Stop(); }

void NetworkIndexClient::Stop() {
    if (pipe) CancelIoEx(pipe.Get(), nullptr);
    if (worker.joinable()) worker.join();
    pipe.Reset();
}

std::vector<NetworkIndexRoot> NetworkIndexClient::Roots() const {
    std::lock_guard lock(mutex_);
    return roots_;
}

void NetworkIndexClient::StoreRoots(std::vector<NetworkIndexRoot> roots) {
    std::lock_guard lock(mutex_);
    roots_ = std::move(roots);
}

}  // namespace quorl::index
