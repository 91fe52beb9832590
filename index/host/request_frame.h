#pragma once

// Reads one request frame from a client of the index pipe. A client may stay silent between
// requests for as long as it likes, but once the first byte of a header has come, the rest of the
// header, and then the payload, must each arrive within kFrameTransferMs: a client that stalls in
// the middle of a frame is dropped instead of holding its slot. A header with another magic or a
// payload longer than a request may be is malformed: its payload is not read and the connection is
// closed.

#include "common/frame_header.h"
#include "index/host/pipe_transfer.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace quorl::index {

struct RequestFrame {
    ipc::FrameHeader header;
    std::vector<uint8_t> payload;
};

enum class FrameRead {
    Complete,   // a whole frame; its op may still be one the host ignores
    Malformed,  // wrong magic or too long a payload: close without a reply
    Failed,     // the pipe failed, timed out or was told to stop (the thread's last error says)
};

FrameRead ReadRequestFrame(HANDLE pipe, const TransferControl& control, RequestFrame& frame);

}  // namespace quorl::index
