#pragma once

// The status broadcast: after the index changed, every connected client is sent the host's status
// and has its live queries run again, so that what it shows follows the index.

#include <cstdint>
#include <vector>

#include "index/host/host_state.h"

namespace quorl::index {

// Queues the status reply (request id 0, `status_payload`) for every client still alive, then
// queues each of its live result sets again under the request id it was last asked with (the
// query service drops a run whose set was asked anew meanwhile). Works on a copy of the client
// list, so no reply is queued under the list's lock.
void BroadcastHostStatus(HostState& state, const std::vector<uint8_t>& status_payload);

}  // namespace quorl::index
