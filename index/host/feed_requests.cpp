/*
 * Answers a client's three feed operations: switching recording, polling folders for changes and
 * reading the changes of one folder. A request arrives with its user key, is matched to its
 * operation and body, and gets one visibility filter built from the client's token, which its path
 * checks share. The feed supplies the data, the engine's coverage may overwrite the state, and
 * what the filter hides is withheld before the reply is encoded. A false result at any step
 * travels back to the caller.
 */
#include "index/host/feed_requests.h"

#include <algorithm>
#include <utility>

#include "index/engine/engine.h"
#include "index/host/caller_filtering.h"
#include "index/host/change_recording.h"
#include "index/host/client.h"
#include "index/host/client_user_key.h"
#include "index/host/host_state.h"
#include "index/host/record_visibility.h"

namespace quorl::index {

namespace {

// The engine's answer replaces the feed's unless it covers the folder, or it merely does not hold
// a folder the feed has changes of (a network folder the user watched through the feed).
bool CoverageReplaces(uint8_t coverage, bool feedHasChanges) {
    if (coverage == static_cast<uint8_t>(FeedCoverage::Covered)) return false;
    // NotCovered leaves the feed's state standing when the feed has changes and replaces it when
    // there are none. Any other value that is not Covered replaces it either way.
    return !(coverage == static_cast<uint8_t>(FeedCoverage::NotCovered) && feedHasChanges);
}

PathStateEntry EntryOf(const PathChangeState& state) {
    PathStateEntry entry;
    entry.path = state.path;
    entry.newestChange = state.last_change;
    entry.changeCount = state.change_count;
    entry.state = static_cast<uint32_t>(state.status);
    // kindCounts takes the leading counts and seventhCount the one right after them, so
    // kind_counts must hold at least one element more than kindCounts.
    std::copy_n(state.kind_counts.begin(), entry.kindCounts.size(), entry.kindCounts.begin());
    entry.seventhCount = state.kind_counts[entry.kindCounts.size()];
    entry.pathMarker = state.has_deleted;
    entry.statusMarker = state.stale;
    return entry;
}

// A folder the caller may not see: nothing of its changes, only that it is hidden.
PathStateEntry HiddenEntry(std::wstring path) {
    PathStateEntry entry;
    entry.path = std::move(path);
    entry.statusMarker = true;
    entry.state = static_cast<uint32_t>(FeedCoverage::NotVisible);
    return entry;
}

ChangeReadRecord ReadRecordOf(const ChangeRecord& record) {
    ChangeReadRecord out;
    out.time = record.seq;  // the value the cursor pages by
    out.second = record.time;
    out.kind = static_cast<uint32_t>(record.kind);
    out.flag = record.is_directory;
    // Any nonzero marker goes out as 1, so the client cannot tell a marker of 5 from one of 1.
    out.third = record.marker != 0 ? 1u : 0u;
    out.path = record.path;
    out.secondPath = record.old_path;
    return out;
}

// The wire's signed bounds as the feed's unsigned ones; a bound below zero bounds nothing.
uint64_t FeedBound(int64_t value) { return value < 0 ? 0 : static_cast<uint64_t>(value); }

bool QueueFeedReply(Client& client, IndexOp op, uint32_t requestId, bool encoded, std::vector<uint8_t> payload) {
    // After a failed encoding nothing is queued, and the false goes up through ServeFeedRequest.
    if (!encoded) return false;
    return QueueReply(client, ReplyCode(op), requestId, std::move(payload));
}

}  // namespace

ChangePollReply PollChanges(Engine& engine, const std::wstring& userKey, const ChangePollRequest& request,
                            PathVisibility& visibility) {
    const FeedReply feed = engine.change_feed.PollPaths(userKey, request.paths, request.since);
    ChangePollReply reply;
    reply.status = static_cast<uint32_t>(feed.status);
    reply.entries.reserve(feed.path_states.size());
    for (const PathChangeState& state : feed.path_states) {
        // Decided before the engine is asked, so neither counts nor coverage of a hidden path
        // reach the reply. The path still takes a slot, which keeps the entries in step with the
        // feed's states.
        if (!visibility.IsVisible(state.path)) {
            reply.entries.push_back(HiddenEntry(state.path));
            continue;
        }
        PathStateEntry entry = EntryOf(state);
        const uint8_t coverage = engine.GetPathIndexState(state.path);
        if (CoverageReplaces(coverage, entry.changeCount != 0)) entry.state = coverage;
        reply.entries.push_back(std::move(entry));
    }
    return reply;
}

ChangeReadReply ReadChanges(Engine& engine, const std::wstring& userKey, const ChangeReadRequest& request,
                            PathVisibility& visibility) {
    const FeedReply feed = engine.change_feed.ReadChanges(userKey, request.folder, FeedBound(request.from),
                                                          FeedBound(request.to), request.maxRecords, request.kind);
    ChangeReadReply reply;
    reply.status = static_cast<uint32_t>(feed.status);
    // The cursor is the feed's own and is not recomputed from the records that pass the filter: a
    // page of 10 with 4 hidden returns 6 records and still the cursor of the whole page.
    reply.cursor = feed.cursor;
    const uint8_t coverage = engine.GetPathIndexState(request.folder);
    if (CoverageReplaces(coverage, !feed.records.empty())) reply.status = coverage;
    if (!visibility.IsVisible(request.folder)) {
        // Set after the coverage so that NotVisible wins, and returned before any record is
        // copied.
        reply.status = static_cast<uint32_t>(FeedCoverage::NotVisible);
        return reply;
    }
    for (const ChangeRecord& record : feed.records) {
        if (IsRecordVisible(visibility, record)) reply.records.push_back(ReadRecordOf(record));
    }
    return reply;
}

bool ServeFeedRequest(Client& client, const std::wstring& userKey, const ipc::FrameHeader& header,
                      const IndexRequest& request) {
    HostState& state = TheHostState();
    if (userKey.empty() || state.engine == nullptr) return false;
    PathVisibility visibility(FiltersCallers(state), client.CallerToken());
    std::vector<uint8_t> payload;
    switch (request.op) {
    case IndexOp::ChangeRecording: {
        // get_if gives null when the body holds another type than the operation calls for; the
        // request is then refused before recording is changed.
        const auto* body = std::get_if<ChangeRecordingRequest>(&request.body);
        if (body == nullptr) return false;
        SetChangeRecording(client, userKey, body->on);
        return QueueReply(client, ReplyCode(request.op), header.requestId, {});
    }
    case IndexOp::ChangePoll: {
        const auto* body = std::get_if<ChangePollRequest>(&request.body);
        if (body == nullptr) return false;
        // Encoded in a statement of its own: inside the call below, the payload could be moved
        // away before it was filled, since C++ does not fix the order in which arguments are
        // evaluated.
        const bool encoded =
            EncodeChangePollPayload(PollChanges(*state.engine, userKey, *body, visibility), payload);
        return QueueFeedReply(client, request.op, header.requestId, encoded, std::move(payload));
    }
    case IndexOp::ChangeRead: {
        const auto* body = std::get_if<ChangeReadRequest>(&request.body);
        if (body == nullptr) return false;
        const bool encoded =
            EncodeChangeReadPayload(ReadChanges(*state.engine, userKey, *body, visibility), payload);
        return QueueFeedReply(client, request.op, header.requestId, encoded, std::move(payload));
    }
    default:
        return false;
    }
}

bool HandleFeedRequest(Client& client, const ipc::FrameHeader& header, const IndexRequest& request) {
    return ServeFeedRequest(client, ClientUserKey(client.Pipe()), header, request);
}

}  // namespace quorl::index
