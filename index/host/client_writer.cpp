#include <array>

#include "index/host/client.h"
#include "index/host/client_threads.h"
#include "index/host/host_state.h"

namespace quorl::index {

void ClientWriterThread(std::shared_ptr<Client> client) {
    HostState& state = TheHostState();
    const TransferControl control = ClientTransferControl(*client);
    QueuedFrame frame;
    while (client->queue.TakeNext(frame, [&state] { return !state.stop.IsRunning(); })) {
        std::array<uint8_t, ipc::kFrameHeaderBytes> header = ipc::FrameHeaderBytes(frame.header);
        const uint32_t length = frame.header.payloadLength;
        const bool sent =
            PipeTransfer(client->Pipe(), header.data(), static_cast<uint32_t>(header.size()), true,
                         frame.deadline, control) &&
            (length == 0 ||
             PipeTransfer(client->Pipe(), frame.payload.data(), length, true, frame.deadline, control));
        if (!sent) {
            // A peer that does not take its reply in time loses its connection; the drop cancels
            // the reader's pending read, so the reader tears the client down.
            DropClient(*client);
            return;
        }
        client->queue.FinishSend(frame);
        if (!client->Alive()) return;
    }
}

}  // namespace quorl::index
