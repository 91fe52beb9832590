#pragma once

// The status broadcast: after the index changed, every connected client is sent the host's status
// and has its live queries run again, so that what it shows follows the index.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "index/host/file_name_query.h"
#include "index/host/host_state.h"

namespace quorl::index {

// Hands one live query to the query service to be run again for the client under the request id
// it was last asked with; the service drops the run when the client has asked anew meanwhile.
using RequeueLiveQuery =
    std::function<void(const std::shared_ptr<Client>& client, uint32_t request_id, const FileNameQuery& query)>;

// Queues the status reply (request id 0, `status_payload`) for every client still alive and
// requeues each of its live result sets. Works on a copy of the client list and holds a client's
// result-set mutex only while copying its live sets, so no reply is queued under a lock.
void BroadcastHostStatus(HostState& state, const std::vector<uint8_t>& status_payload,
                         const RequeueLiveQuery& requeue);

}  // namespace quorl::index
