/*
 * Shuts the client down, cancelling pipe I/O before joining the worker and closing last.
 */
#include "index/network_index_client.h"

namespace quorl::index {

NetworkIndexClient::~NetworkIndexClient() { Stop(); }

void NetworkIndexClient::Stop() {
    if (pipe) CancelIoEx(pipe.Get(), nullptr);
    if (worker.joinable()) worker.join();
    pipe.Reset();
}

}  // namespace quorl::index
