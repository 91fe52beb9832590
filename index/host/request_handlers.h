#pragma once

// What the pipe server hands its clients' requests to. The server reads, checks and decodes the
// frames; the host fills this with its query service and its status, feed and folder-total
// handlers, and the server's tests with handlers of their own.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/frame_header.h"
#include "index/host/index_codec.h"

namespace quorl::index {

struct Client;

struct RequestHandlers {
    // Serves one decoded request (every op but the test host's shutdown) on the client's reader
    // thread, queueing its reply if it has one. False closes the connection.
    std::function<bool(const std::shared_ptr<Client>& client, const ipc::FrameHeader& header,
                       const IndexRequest& request)>
        serve;
    // The payload of the status reply every new client is greeted with.
    std::function<std::vector<uint8_t>()> hostStatus;
    // Called as a client that asked for change recording is torn down, so that recording for its
    // user stays on only while another of that user's clients wants it.
    std::function<void(Client& client)> endChangeRecording;
};

}  // namespace quorl::index
