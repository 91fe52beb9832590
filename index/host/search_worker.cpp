#include "index/host/search_worker.h"

#include <windows.h>

#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "index/engine/engine.h"
#include "index/host/caller_filtering.h"
#include "index/host/client.h"
#include "index/host/host_state.h"
#include "index/host/index_change_stamp.h"
#include "index/host/query_results.h"
#include "index/host/search_queue.h"
#include "index/host/search_trace.h"

namespace quorl::index {

namespace {

// A live set's answer is sent again only when it differs from the last one sent for the same
// request. Records the new digest when the set still wants this request. True when the reply is
// to be sent.
bool LiveReplyChanged(Client& client, const SearchJob& job, uint64_t hash) {
    const std::lock_guard<std::mutex> lock(client.resultSetMutex);
    const auto set = client.resultSets.find(job.query.resultSetId);
    if (set == client.resultSets.end() || set->second.latestRequestId != job.requestId) return true;
    ResultSet& entry = set->second;
    if (entry.lastSentRequestId == job.requestId && entry.lastPayloadHash == hash) return false;
    entry.lastSentRequestId = job.requestId;
    entry.lastPayloadHash = hash;
    return true;
}

SearchJobEnd ServeJob(SearchJob job, SearchQueue& queue, const ClientQueryRun& run) {
    if (!job.IsCurrent()) return SearchJobEnd::Dropped;
    TraceSearchEvent("filename_query_begin", HostChangeStamp(), {});
    VisibleQueryOutcome outcome = run(*job.client, job);
    const uint64_t stamp = HostChangeStamp();
    TraceSearchEvent("filename_query_done", stamp, {});
    if (!job.IsCurrent() || outcome.end == VisibleQueryEnd::Stale) return SearchJobEnd::Dropped;
    if (outcome.end == VisibleQueryEnd::GaveUp) {
        // Never answered as "nothing matched". The last requeue answers what is known to be
        // visible; should even that give up (the index was rebuilt twice under it), no answer is
        // better than a wrong one.
        if (job.requeues >= kVisibilityQueryRequeues) return SearchJobEnd::Dropped;
        ++job.requeues;
        return queue.QueueAgain(std::move(job)) ? SearchJobEnd::Requeued : SearchJobEnd::Dropped;
    }

    std::vector<uint8_t> payload = EncodeQueryResults(std::move(outcome.result), stamp);
    if (job.query.live && !LiveReplyChanged(*job.client, job, QueryPayloadHash(payload))) {
        return SearchJobEnd::Unchanged;
    }
    const bool queued = QueueReply(*job.client, kFileNameResultsReply, job.requestId, std::move(payload));
    return queued ? SearchJobEnd::Answered : SearchJobEnd::Dropped;
}

}  // namespace

VisibleQueryOutcome RunClientQuery(Client& client, const SearchJob& job) {
    HostState& state = TheHostState();
    VisibleQueryOutcome outcome;
    if (state.engine == nullptr) {
        outcome.end = VisibleQueryEnd::Stale;
        return outcome;
    }
    const auto requestId = static_cast<int32_t>(job.requestId);
    if (!FiltersCallers(state)) {
        outcome.result = state.engine->Query(job.query, job.requestCounter.get(), requestId, nullptr);
        outcome.end = VisibleQueryEnd::Final;
        outcome.runs = 1;
        return outcome;
    }
    VisibleQueryRequest request;
    request.query = &job.query;
    request.requestCounter = job.requestCounter.get();
    request.requestId = requestId;
    request.token = client.CallerToken();
    request.nowMs = GetTickCount64();
    request.clientAlive = [&client] { return client.Alive(); };
    request.knownVisibleOnly = job.requeues >= kVisibilityQueryRequeues;
    return RunVisibleQuery(*state.engine, client.visibility, request);
}

SearchJobEnd ServeSearchJob(SearchJob job, SearchQueue& queue, const ClientQueryRun& run) {
    try {
        return ServeJob(std::move(job), queue, run);
    } catch (const std::bad_alloc&) {
        // One query too large for the memory left must not end the host for every client.
        return SearchJobEnd::Dropped;
    }
}

void SearchWorkerThread() {
    HostState& state = TheHostState();
    SearchQueue& queue = TheSearchQueue();
    SearchJob job;
    while (queue.Take(job, state.stop)) {
        ServeSearchJob(std::move(job), queue, RunClientQuery);
        job = SearchJob{};
    }
}

void WakeSearchWorker() { TheSearchQueue().Wake(); }

}  // namespace quorl::index
