#pragma once

// The change feed of the program's recent-changes view: recording on or off (op 4), what changed
// below some folders (op 5) and the changes below one folder (op 6), each for the caller's user key
// and with what the caller may not see left out.

#include <string>

#include "common/frame_header.h"
#include "index/host/index_codec.h"
#include "index/host/path_visibility.h"

namespace quorl::index {

class Engine;
struct Client;

// Ops 4, 5 and 6 with the user key read from the client's pipe. Queues exactly one reply; false
// closes the connection: a key that cannot be read, another op, or a reply that cannot be queued.
bool HandleFeedRequest(Client& client, const ipc::FrameHeader& header, const IndexRequest& request);

// The same for a key already read (not empty).
bool ServeFeedRequest(Client& client, const std::wstring& userKey, const ipc::FrameHeader& header,
                      const IndexRequest& request);

// Reply 105: the feed's state of each path in request order, the engine's coverage in place of the
// feed's state where the engine does not cover the folder, and a folder the caller may not see as
// state 2 without change data.
ChangePollReply PollChanges(Engine& engine, const std::wstring& userKey, const ChangePollRequest& request,
                            PathVisibility& visibility);

// Reply 106: the feed's page of changes below the folder, the engine's coverage as the status where
// it does not cover the folder, and only the records the caller may see (none, status 2, for a
// folder it may not see).
ChangeReadReply ReadChanges(Engine& engine, const std::wstring& userKey, const ChangeReadRequest& request,
                            PathVisibility& visibility);

}  // namespace quorl::index
