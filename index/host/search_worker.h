#pragma once

// The search worker: the one thread that runs the queued file-name queries of every client, one
// after the other, and queues their replies 102. A job is dropped without a reply whenever it is
// stale (its client left, or a newer request or a release replaced it), before or after it ran.

#include <cstdint>
#include <functional>

#include "index/host/visible_query.h"

namespace quorl::index {

struct Client;
struct HostState;
class SearchQueue;
struct SearchJob;

// How one job ended.
enum class SearchJobEnd : uint8_t {
    Answered,   // reply 102 was queued
    Unchanged,  // a live re-run found what was last sent: nothing was sent
    Dropped,    // stale, or the client could not take the reply
    Requeued,   // the visibility of its folders is not decided yet: queued again
};

// Runs the job's query on the host's engine: plainly without filtering, else through the
// client's visibility, the last allowed requeue answering only what is known to be visible.
VisibleQueryOutcome RunClientQuery(Client& client, const SearchJob& job);

// Runs a query for the worker; RunClientQuery but in tests.
using ClientQueryRun = std::function<VisibleQueryOutcome(Client& client, const SearchJob& job)>;

// Serves one job taken from `queue`: runs it, queues it again there when its visibility gave up,
// else encodes the answer and queues it for the client unless it is stale or, for a live set,
// the same as the last reply sent. A job that runs out of memory is dropped; the worker goes on.
SearchJobEnd ServeSearchJob(SearchJob job, SearchQueue& queue, const ClientQueryRun& run);

// Takes and serves jobs from the host's queue until the host stops.
void SearchWorkerThread();

// Wakes the search worker so that it sees a stop without waiting; called after the stop request.
void WakeSearchWorker();

}  // namespace quorl::index
