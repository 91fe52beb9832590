#pragma once

// A file-name query answered for one client of a filtering host: the engine leaves out what the
// client's cache hides and hands back the folders it has not decided, which are decided and the
// query run again.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include "index/engine/query_result.h"
#include "index/host/client_visibility.h"
#include "index/host/file_name_query.h"

namespace quorl::index {

class Engine;

// Engine runs of one attempt before it gives up.
inline constexpr uint32_t kVisibilityQueryRuns = 4;
// Times a job that gave up is queued again; the last of them answers what is known.
inline constexpr uint32_t kVisibilityQueryRequeues = 3;

enum class VisibleQueryEnd : uint8_t {
    Final,   // `result` is the answer
    GaveUp,  // no run was final: queue the job again, never answer "nothing matched"
    Stale,   // the client left or the request was replaced: drop the job
};

struct VisibleQueryOutcome {
    VisibleQueryEnd end = VisibleQueryEnd::GaveUp;
    QueryResult result;  // empty unless final
    uint32_t runs = 0;   // engine runs made
};

struct VisibleQueryRequest {
    const FileNameQuery* query = nullptr;
    const std::atomic<int32_t>* requestCounter = nullptr;  // the result set's latest request id
    int32_t requestId = 0;
    HANDLE token = nullptr;  // the client's; null hides every folder
    uint64_t nowMs = 0;      // tick count when the attempt starts
    std::function<bool()> clientAlive;  // called from the resolution workers at once
    // The last requeue: when the runs give up, the folders still undecided count as hidden, so
    // the answer holds only hits in folders known to be visible.
    bool knownVisibleOnly = false;
};

VisibleQueryOutcome RunVisibleQuery(Engine& engine, ClientVisibility& cache, const VisibleQueryRequest& request);

}  // namespace quorl::index
