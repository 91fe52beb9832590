#pragma once

// The host's handlers behind the pipe server: which service answers which request.

#include <memory>

#include "common/frame_header.h"
#include "index/host/index_codec.h"
#include "index/host/request_handlers.h"

namespace quorl::index {

struct Client;

// Serves one decoded request on the client's reader thread: the status, the query service, the
// volume list, the change and index feeds, the release of a result set and the folder totals.
// False closes the connection.
bool ServeIndexRequest(const std::shared_ptr<Client>& client, const ipc::FrameHeader& header,
                       const IndexRequest& request);

// The handlers the host's listener serves its clients with.
RequestHandlers HostRequestHandlers();

}  // namespace quorl::index
