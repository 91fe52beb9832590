#pragma once

// The host's status as every client is greeted with it, asks for it (op 1) and is sent it again
// when the index changes.

#include <cstdint>
#include <vector>

#include "common/frame_header.h"
#include "index/host/index_protocol.h"

namespace quorl::index {

class Engine;
struct Client;

// The engine's ready flag, entry count, status text, pinyin flag and change stamp; the status of
// an index that is not there (not ready, nothing counted) without an engine.
HostStatus ReadHostStatus(const Engine* engine);

// The reply-101 payload of the host's engine. A status text too long for a reply is left out, so
// the greeting is always a well-formed frame.
std::vector<uint8_t> EncodeHostStatus();

// Op 1: queues the status as the reply. False when it cannot be queued.
bool HandleStatusRequest(Client& client, const ipc::FrameHeader& header);

}  // namespace quorl::index
