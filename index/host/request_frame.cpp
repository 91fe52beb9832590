/*
 * Reads a frame in up to three steps: one byte without a deadline, the rest of the header, then
 * the payload. Each timed step starts its own deadline, so a slow header takes nothing from the
 * payload's time.
 */
#include "index/host/request_frame.h"

#include "index/host/index_protocol.h"

#include <array>

namespace quorl::index {
namespace {

uint64_t Now(const TransferControl& control) {
    return control.now ? control.now() : ::GetTickCount64();
}

}  // namespace

FrameRead ReadRequestFrame(HANDLE pipe, const TransferControl& control, RequestFrame& frame) {
    std::array<uint8_t, ipc::kFrameHeaderBytes> bytes{};
    // The first byte may take any time; from then on the frame runs against its deadline.
    if (!PipeTransfer(pipe, bytes.data(), 1, false, 0, control)) return FrameRead::Failed;
    if (!PipeTransfer(pipe, bytes.data() + 1, ipc::kFrameHeaderBytes - 1, false,
                      Now(control) + kFrameTransferMs, control)) {
        return FrameRead::Failed;
    }
    frame.header = ipc::ReadFrameHeader(bytes.data());
    // A reused frame must not keep the previous request's bytes when the new header is refused.
    frame.payload.clear();
    if (frame.header.magic != kIndexFrameMagic || frame.header.payloadLength > kMaxRequestPayload) {
        return FrameRead::Malformed;
    }
    // The length was checked above, so a client's header cannot force a larger allocation than
    // kMaxRequestPayload.
    frame.payload.resize(frame.header.payloadLength);
    if (!frame.payload.empty() &&
        !PipeTransfer(pipe, frame.payload.data(), frame.header.payloadLength, false,
                      Now(control) + kFrameTransferMs, control)) {
        return FrameRead::Failed;
    }
    return FrameRead::Complete;
}

}  // namespace quorl::index
