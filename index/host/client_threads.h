#pragma once

// The two threads of one pipe client and the reader's teardown. The reader reads, checks and
// dispatches the client's requests until the client goes, sends a frame it does not accept, a
// handler rejects a request or the host stops; then it tears the client down. The writer alone
// writes to the pipe: it sends the queued replies in order, each by its deadline, and drops the
// client when one cannot be sent.

#include <memory>

#include "index/host/pipe_transfer.h"
#include "index/host/request_handlers.h"

namespace quorl::index {

struct Client;

// The body of a client's reader thread. `handlers` must outlive the thread.
void ClientReaderThread(std::shared_ptr<Client> client, const RequestHandlers& handlers);

// The body of a client's writer thread.
void ClientWriterThread(std::shared_ptr<Client> client);

// The full teardown as the reader ends: switches off the change recording the client asked for,
// drops it, cancels its queries in flight and forgets its result sets, joins its writer, closes its
// pipe and takes it off the client list. Runs on the reader thread, or on the listener's when the
// reader could not be started.
void CloseClient(Client& client, const RequestHandlers& handlers);

// How the client's transfers learn to give up: the host stops or the client is dropped.
TransferControl ClientTransferControl(Client& client);

}  // namespace quorl::index
