/*
 * Routes a decoded request to its handler by op and passes the handler's verdict back, where false
 * ends the connection. The ops with a body of their own type take it out of the request's variant,
 * so op and body must already agree: std::get throws on a mismatch. The same routine is bundled
 * with the greeting and teardown handlers into the table that the pipe server calls.
 */
#include "index/host/request_dispatch.h"

#include <variant>

#include "index/host/change_recording.h"
#include "index/host/client.h"
#include "index/host/feed_requests.h"
#include "index/host/folder_totals_request.h"
#include "index/host/host_status_reply.h"
#include "index/host/index_feed_request.h"
#include "index/host/query_requests.h"
#include "index/host/volume_list_reply.h"

namespace quorl::index {

bool ServeIndexRequest(const std::shared_ptr<Client>& client, const ipc::FrameHeader& header,
                       const IndexRequest& request) {
    switch (request.op) {
    case IndexOp::Status:
        return HandleStatusRequest(*client, header);
    case IndexOp::FileNameQuery:
        return HandleQueryRequest(client, header, std::get<FileNameQuery>(request.body));
    case IndexOp::VolumeList:
        return HandleVolumeListRequest(*client, header);
    case IndexOp::ChangeRecording:
    case IndexOp::ChangePoll:
    case IndexOp::ChangeRead:
        // Three ops share this handler, so it gets the whole request and can still tell them
        // apart.
        return HandleFeedRequest(*client, header, request);
    case IndexOp::IndexFeed:
        return HandleIndexFeedRequest(*client, header, std::get<IndexFeedRequest>(request.body));
    case IndexOp::ReleaseResultSet:
        ReleaseResultSet(*client, std::get<ReleaseResultSetRequest>(request.body).resultSetId);
        return true;
    case IndexOp::FolderTotals:
        return HandleFolderTotalsRequest(*client, header, std::get<FolderTotalsRequest>(request.body));
    case IndexOp::Shutdown:
        // The reader serves a test host's shutdown itself; anywhere else it means nothing.
        return true;
    }
    // An op value outside the cases above lands here and leaves the connection open.
    return true;
}

RequestHandlers HostRequestHandlers() {
    RequestHandlers handlers;
    handlers.serve = ServeIndexRequest;
    handlers.hostStatus = EncodeHostStatus;
    handlers.endChangeRecording = EndChangeRecording;
    return handlers;
}

}  // namespace quorl::index
