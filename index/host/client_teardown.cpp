#include "index/host/client.h"
#include "index/host/client_threads.h"
#include "index/host/host_state.h"
#include "index/host/query_requests.h"

namespace quorl::index {

void CloseClient(Client& client, const RequestHandlers& handlers) {
    // The user key is written only by op 4, which runs on this reader thread, so it is read here
    // without the client list's mutex; the handler takes that mutex itself.
    if (!client.userKey.empty() && handlers.endChangeRecording) handlers.endChangeRecording(client);
    DropClient(client);
    // A job in flight compares its request id with its set's counter and stops without replying.
    CancelResultSets(client);
    JoinThread(client.writerThread);
    // Another thread's drop cancels the pipe's I/O under the queue's mutex: the handle is closed
    // under it too, so that a cancel never reaches a handle value the system has given away again.
    client.queue.WithLock([&client] {
        const common::UniqueFile closing(client.pipe.exchange(INVALID_HANDLE_VALUE));
    });
    TheHostState().clients.Unlist(&client, GetTickCount64());
}

TransferControl ClientTransferControl(Client& client) {
    HostState& state = TheHostState();
    return TransferControl{
        [&state, &client] {
            return state.stop.IsRunning() && client.Alive() && !state.stop.StopSignalled();
        },
        {}};
}

}  // namespace quorl::index
