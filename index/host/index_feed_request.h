#pragma once

// The index feed (op 7), by which the host's content agents page through every indexed file and
// then follow what changed. A follower that is up to date is held for a short while for changes,
// so that it can poll in a loop without flooding the pipe.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "common/frame_header.h"
#include "index/engine/index_feed.h"
#include "index/host/index_protocol.h"
#include "index/host/path_visibility.h"

namespace quorl::index {

class Engine;
struct Client;

// How often, and for how long each time, an up-to-date follower is held for changes.
inline constexpr uint32_t kFeedWaitRounds = 10;
inline constexpr DWORD kFeedWaitMs = 10;

// One wait of a held follower: true when the host is stopping, which ends the holding at once.
using FeedWait = std::function<bool()>;

// The host's wait: kFeedWaitMs on its stop event, the event serving as the timer so that a stop
// ends it at once. True when the event is set, or when there is none and the host is stopping.
bool WaitOnHostStop();

// The reply-107 payload of an engine's answer; false when it would pass the reply limit.
bool EncodeIndexFeed(const IndexFeedResult& result, std::vector<uint8_t>& payload);

// The engine's answer to the request, read again while a follower that knows the current
// generation is up to date, until changes come, the feed resets, `keepWaiting` says no, `wait`
// reports a stop or the rounds run out. Then only what the caller may see: nothing below a scope
// it may not see, else the records whose folders it may see.
IndexFeedResult ReadIndexFeedFor(Engine& engine, const IndexFeedRequest& request, PathVisibility& visibility,
                                 const std::function<bool()>& keepWaiting, const FeedWait& wait);

// Op 7 for the client over the host's engine (`wait` empty: WaitOnHostStop); queues exactly one reply. False closes the
// connection: no engine, or a reply that cannot be encoded or queued.
bool HandleIndexFeedRequest(Client& client, const ipc::FrameHeader& header, const IndexFeedRequest& request,
                            const FeedWait& wait = {});

}  // namespace quorl::index
