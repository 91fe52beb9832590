#include "index/index_host_connection.h"

namespace quorl::index {

IndexHostConnection::~IndexHostConnection() { Stop(); }

void IndexHostConnection::Stop() {
    // Cancelling first ends a read or write that would otherwise block the joins below forever.
    if (pipe) CancelIoEx(pipe.Get(), nullptr);
    if (reader.joinable()) reader.join();
    if (writer.joinable()) writer.join();
    pipe.Reset();
}

}  // namespace quorl::index
