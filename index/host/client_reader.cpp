/*
 * Runs one client's request loop on its own thread. Each complete frame is read, the caller's
 * token is captured if filtering still lacks it, and the decoded request goes to the handler. When
 * the loop ends for whatever reason, the same thread tears the client down.
 */
#include "index/host/client_threads.h"

#include <utility>

#include "index/host/caller_filtering.h"
#include "index/host/caller_token.h"
#include "index/host/client.h"
#include "index/host/host_end.h"
#include "index/host/request_frame.h"
#include "index/host/search_trace.h"

namespace quorl::index {
namespace {

enum class Dispatch { Next, End };

Dispatch DispatchFrame(HostState& state, const std::shared_ptr<Client>& client,
                       const RequestHandlers& handlers, const RequestFrame& frame) {
    IndexRequest request;
    const RequestVerdict verdict =
        DecodeRequest(frame.header.op, frame.payload.data(), frame.payload.size(), request);
    // Close gives up the connection, while Ignore skips this one request and keeps reading.
    if (verdict == RequestVerdict::Close) return Dispatch::End;
    if (verdict == RequestVerdict::Ignore) return Dispatch::Next;
    if (request.op == IndexOp::Shutdown) {
        // Only a test host may be stopped by a client; anywhere else the op is dropped like one
        // the host does not know.
        if (!state.test) return Dispatch::Next;
        TraceSearchEvent("filename_shutdown_requested", 0, {});
        RequestHostEnd(state);
        return Dispatch::End;
    }
    // A missing handler ends the connection just as a rejected request does.
    if (!handlers.serve || !handlers.serve(client, frame.header, request)) return Dispatch::End;
    return Dispatch::Next;
}

}  // namespace

void ClientReaderThread(std::shared_ptr<Client> client, const RequestHandlers& handlers) {
    HostState& state = TheHostState();
    const bool filtering = FiltersCallers(state);
    const TransferControl control = ClientTransferControl(*client);
    RequestFrame frame;
    while (state.stop.IsRunning() && client->Alive()) {
        if (ReadRequestFrame(client->Pipe(), control, frame) != FrameRead::Complete) break;
        // Comes before the dispatch, so that even the first request can be served with the token.
        // A failed capture does not stop the request from being dispatched.
        if (filtering && client->CallerToken() == nullptr) {
            common::UniqueKernelHandle token;
            if (CaptureCallerToken(client->Pipe(), filtering, token)) client->AdoptCallerToken(std::move(token));
        }
        if (DispatchFrame(state, client, handlers, frame) == Dispatch::End) break;
    }
    // The flag is set last, so whoever sees it finds the writer joined and the client off the
    // list.
    CloseClient(*client, handlers);
    client->finished.store(true);
}

}  // namespace quorl::index
