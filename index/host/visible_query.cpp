#include "index/host/visible_query.h"

#include <utility>

#include "index/engine/engine.h"
#include "index/host/visibility_resolution.h"

namespace quorl::index {

namespace {

bool IsRequestCurrent(const VisibleQueryRequest& request) {
    if (request.clientAlive && !request.clientAlive()) return false;
    return request.requestCounter == nullptr ||
           request.requestCounter->load(std::memory_order_relaxed) == request.requestId;
}

VisibleQueryOutcome Ended(VisibleQueryEnd end, uint32_t runs, QueryResult result = {}) {
    VisibleQueryOutcome outcome;
    outcome.end = end;
    outcome.runs = runs;
    outcome.result = std::move(result);
    return outcome;
}

}  // namespace

VisibleQueryOutcome RunVisibleQuery(Engine& engine, ClientVisibility& cache, const VisibleQueryRequest& request) {
    cache.StartQuery(request.nowMs);
    const std::function<bool()> stillWanted = [&request] { return IsRequestCurrent(request); };
    uint32_t runs = 0;
    while (runs < kVisibilityQueryRuns) {
        QueryResult result = engine.Query(*request.query, request.requestCounter, request.requestId, &cache);
        ++runs;
        if (!IsRequestCurrent(request)) return Ended(VisibleQueryEnd::Stale, runs);
        // Filtered with answers about node ids of an older index: run again on an empty cache.
        if (!cache.AdoptEpoch(result.generation)) continue;
        if (result.foldersToCheck.empty()) return Ended(VisibleQueryEnd::Final, runs, std::move(result));
        ResolveVisibility(request.token, result.foldersToCheck, stillWanted, cache);
        if (!IsRequestCurrent(request)) return Ended(VisibleQueryEnd::Stale, runs);
    }
    if (!request.knownVisibleOnly) return Ended(VisibleQueryEnd::GaveUp, runs);

    // One run without waiting for undecided folders; a second when the index changed under the
    // first, since the cache then held answers of the older ids.
    const KnownVisibleOnly known(cache);
    for (int pass = 0; pass < 2; ++pass) {
        QueryResult result = engine.Query(*request.query, request.requestCounter, request.requestId, &known);
        ++runs;
        if (!IsRequestCurrent(request)) return Ended(VisibleQueryEnd::Stale, runs);
        if (cache.AdoptEpoch(result.generation)) return Ended(VisibleQueryEnd::Final, runs, std::move(result));
    }
    return Ended(VisibleQueryEnd::GaveUp, runs);
}

}  // namespace quorl::index
