#pragma once

// The file-name query requests of a client as its reader thread and the status broadcast hand
// them to the search worker: each request is recorded in the client's result set of its id, which
// makes every older request of that set stale at once, and queued for the worker.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/frame_header.h"
#include "index/host/file_name_query.h"

namespace quorl::index {

struct Client;

// The result sets one client may hold. A request for a new set beyond them first releases the
// set asked for longest ago, so a client cannot grow the host's memory without bound.
inline constexpr size_t kMaxResultSets = 256;

// Records the request as the latest of its result set (made when absent) and queues it. A re-run
// (the live re-run of a broadcast) is dropped when its set has had a newer request or no longer
// exists. True when a job was queued.
bool QueueQuery(const std::shared_ptr<Client>& client, uint32_t requestId, FileNameQuery query, bool rerun);

// Op 2 on the reader thread: the decoded query with its limit held to 100000, queued under the
// frame's request id. Nothing in it closes the connection: true.
bool HandleQueryRequest(const std::shared_ptr<Client>& client, const ipc::FrameHeader& header,
                        FileNameQuery query);

// Op 8: cancels the result set's requests, queued or running, and forgets the set. An id the
// client does not hold changes nothing. Nothing is sent either way.
void ReleaseResultSet(Client& client, uint64_t resultSetId);

// As a client is torn down: cancels the requests of all its result sets, which stops a scan that
// still runs for it, and forgets the sets.
void CancelResultSets(Client& client);

// After the status broadcast queued its status for the client: queues the latest request of each
// of the client's live result sets again, so that its answer follows the index's change.
void QueueLiveReruns(const std::shared_ptr<Client>& client);

}  // namespace quorl::index
