/*
 * Walks the connected clients, queueing one already encoded status and the live reruns for each.
 */
#include "index/host/host_status_broadcast.h"

#include <memory>

#include "index/host/client.h"
#include "index/host/index_protocol.h"
#include "index/host/query_requests.h"

namespace quorl::index {

void BroadcastHostStatus(HostState& state, const std::vector<uint8_t>& status_payload) {
    // The copied shared pointers keep each client's object alive through its turn.
    for (const std::shared_ptr<Client>& client : state.clients.Copy()) {
        if (!client->Alive()) continue;
        QueueReply(*client, ReplyCode(IndexOp::Status), 0, status_payload);
        QueueLiveReruns(client);
    }
}

}  // namespace quorl::index
