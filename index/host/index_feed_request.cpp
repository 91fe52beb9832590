/*
 * Answers a feed request in one pass: read from the engine, wait a while if there is nothing new,
 * drop the records the caller may not see, then encode and queue the reply. HandleIndexFeedRequest
 * takes the engine, the caller's token and the stop state from the host and client.
 * ReadIndexFeedFor receives the waiting and the liveness check as functions, so it does not depend
 * on how either is done.
 */
#include "index/host/index_feed_request.h"

#include <utility>

#include "index/engine/engine.h"
#include "index/host/caller_filtering.h"
#include "index/host/client.h"
#include "index/host/host_state.h"
#include "index/host/index_codec.h"
#include "index/host/record_visibility.h"

namespace quorl::index {

namespace {

IndexFeedMode EngineMode(IndexFeedRequestMode mode) {
    return mode == IndexFeedRequestMode::ChangesSince ? IndexFeedMode::Changes : IndexFeedMode::Enumerate;
}

IndexFeedRecord FeedRecordOf(const ChangeRecord& record) {
    IndexFeedRecord out;
    out.first = record.seq;
    out.second = record.time;
    out.third = record.identity;
    out.kind = static_cast<uint32_t>(record.kind);
    out.flag = record.is_directory;
    out.path = record.path;
    out.secondPath = record.old_path;
    return out;
}

}  // namespace

// True means stop waiting. Without an event it answers from the running flag at once, without
// sleeping.
bool WaitOnHostStop() {
    const HostStop& stop = TheHostState().stop;
    const HANDLE event = stop.StopEvent();
    if (event == nullptr) return !stop.IsRunning();
    // A failed wait also counts as a stop, so an unusable handle ends the holding instead of using
    // up the rounds without a pause.
    return WaitForSingleObject(event, kFeedWaitMs) != WAIT_TIMEOUT;
}

bool EncodeIndexFeed(const IndexFeedResult& result, std::vector<uint8_t>& payload) {
    IndexFeedReply reply;
    reply.generation = result.generation;
    reply.newestSequence = result.latest;
    reply.nextPosition = result.next;
    reply.ready = result.ready;
    reply.upToDate = result.complete;
    reply.reset = result.reset;
    reply.records.reserve(result.records.size());
    for (const ChangeRecord& record : result.records) reply.records.push_back(FeedRecordOf(record));
    return EncodeIndexFeedPayload(reply, payload);
}

IndexFeedResult ReadIndexFeedFor(Engine& engine, const IndexFeedRequest& request, PathVisibility& visibility,
                                 const std::function<bool()>& keepWaiting, const FeedWait& wait) {
    const IndexFeedMode mode = EngineMode(request.mode);
    IndexFeedResult result = engine.ReadIndexFeed(mode, request.scope, request.generation, request.position);
    // Only a caught-up request for changes is held. An enumeration, a feed that is not ready, a
    // reset, generation 0 or any record at all is answered straight away.
    const bool holds = mode == IndexFeedMode::Changes && result.ready && !result.reset && result.records.empty() &&
                       request.generation != 0;
    for (uint32_t round = 0; holds && round < kFeedWaitRounds; ++round) {
        if (!keepWaiting()) break;
        // Leaving the loop early is no error: the last result read, still empty, becomes the
        // reply.
        if (wait()) break;
        result = engine.ReadIndexFeed(mode, request.scope, request.generation, request.position);
        if (result.reset || !result.records.empty()) break;
    }

    if (!visibility.Filtering()) return result;
    // A hidden scope is answered like a visible one without records, not with a failure.
    if (!request.scope.empty() && !visibility.IsVisible(request.scope)) {
        result.records.clear();
        return result;
    }
    // Filtering comes after the wait and leaves result.next alone. A batch of hidden records
    // therefore ends the wait with an empty reply whose position still moves the client past them.
    std::vector<ChangeRecord> kept;
    kept.reserve(result.records.size());
    for (ChangeRecord& record : result.records) {
        if (IsRecordVisible(visibility, record)) kept.push_back(std::move(record));
    }
    result.records = std::move(kept);
    return result;
}

bool HandleIndexFeedRequest(Client& client, const ipc::FrameHeader& header, const IndexFeedRequest& request,
                            const FeedWait& wait) {
    HostState& state = TheHostState();
    // No reply is queued here, nor when the encoding would pass the reply limit.
    if (state.engine == nullptr) return false;
    PathVisibility visibility(FiltersCallers(state), client.CallerToken());
    // Checked before each round, so a stopping host or a client that has gone is not waited for
    // again. It captures references and must not outlive this call.
    const auto keepWaiting = [&state, &client] { return state.stop.IsRunning() && client.Alive(); };
    const IndexFeedResult result =
        ReadIndexFeedFor(*state.engine, request, visibility, keepWaiting, wait ? wait : FeedWait(&WaitOnHostStop));
    std::vector<uint8_t> payload;
    if (!EncodeIndexFeed(result, payload)) return false;
    return QueueReply(client, ReplyCode(IndexOp::IndexFeed), header.requestId, std::move(payload));
}

}  // namespace quorl::index
