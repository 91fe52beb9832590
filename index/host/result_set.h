#pragma once

// What the host keeps of one result set a client named: its newest request, the query to run again
// when the set is live, and the last reply sent for it. A newer request or a release changes the
// shared counter, which the queued job and the engine's scan compare with their own request id, so
// that they stop without taking any lock.

#include <atomic>
#include <cstdint>
#include <memory>

#include "index/host/file_name_query.h"

namespace quorl::index {

struct ResultSet {
    uint32_t latestRequestId = 0;
    FileNameQuery query;  // the latest request's, run again on index changes when live
    std::shared_ptr<std::atomic<int32_t>> requestCounter = std::make_shared<std::atomic<int32_t>>(0);
    uint32_t lastSentRequestId = 0;
    uint64_t lastPayloadHash = 0;
    // When the client last asked for this set, in the host's order of requests; the set asked for
    // longest ago gives way when a client holds too many.
    uint64_t requestOrder = 0;
};

}  // namespace quorl::index
