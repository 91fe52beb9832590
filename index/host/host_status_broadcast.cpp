#include "index/host/host_status_broadcast.h"

#include <mutex>
#include <utility>

#include "index/host/client.h"
#include "index/host/index_protocol.h"

namespace quorl::index {
namespace {

struct LiveQuery {
    uint32_t request_id = 0;
    FileNameQuery query;
};

std::vector<LiveQuery> CopyLiveQueries(Client& client) {
    std::vector<LiveQuery> live;
    const std::lock_guard<std::mutex> lock(client.resultSetMutex);
    for (const auto& [id, set] : client.resultSets) {
        if (set.query.live) live.push_back({set.latestRequestId, set.query});
    }
    return live;
}

}  // namespace

void BroadcastHostStatus(HostState& state, const std::vector<uint8_t>& status_payload,
                         const RequeueLiveQuery& requeue) {
    for (const std::shared_ptr<Client>& client : state.clients.Copy()) {
        if (!client->Alive()) continue;
        QueueReply(*client, ReplyCode(IndexOp::Status), 0, status_payload);
        for (const LiveQuery& live : CopyLiveQueries(*client)) {
            if (requeue) requeue(client, live.request_id, live.query);
        }
    }
}

}  // namespace quorl::index
