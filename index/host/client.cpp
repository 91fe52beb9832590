#include "index/host/client.h"

#include <utility>

#include "index/host/host_state.h"

namespace quorl::index {

Client::Client(HANDLE connectedPipe)
    : pipe(connectedPipe), queue([this] {
          // Under the queue's mutex: the reader's pending read ends, so it tears the client down.
          const HANDLE handle = pipe.load();
          if (handle != INVALID_HANDLE_VALUE && handle != nullptr) CancelIoEx(handle, nullptr);
      }) {}

Client::~Client() {
    const HANDLE handle = pipe.exchange(INVALID_HANDLE_VALUE);
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr) CloseHandle(handle);
}

bool QueueReply(Client& client, uint32_t replyCode, uint32_t requestId, std::vector<uint8_t> payload) {
    if (!TheHostState().stop.IsRunning()) return false;
    return client.queue.Push(replyCode, requestId, std::move(payload), GetTickCount64());
}

void DropClient(Client& client) { client.queue.Drop(); }

}  // namespace quorl::index
