/*
 * Builds the host's status from the engine, encodes it and queues it as a reply. The same encoded
 * form serves a host without an engine, whose status keeps its defaults.
 */
#include "index/host/host_status_reply.h"

#include "index/engine/engine.h"
#include "index/host/client.h"
#include "index/host/host_state.h"
#include "index/host/index_change_stamp.h"
#include "index/host/index_codec.h"

namespace quorl::index {

HostStatus ReadHostStatus(const Engine* engine) {
    HostStatus status;
    if (engine == nullptr) return status;
    // The fields are read one after another, so an engine at work may change between two of them.
    status.ready = engine->ready.load();
    status.entryCount = engine->indexed_count.load();
    status.statusText = engine->GetStatusText();
    status.pinyinReady = engine->pinyin_available.load();
    status.changeStamp = IndexChangeStamp(*engine);
    return status;
}

std::vector<uint8_t> EncodeHostStatus() {
    HostStatus status = ReadHostStatus(TheHostState().engine);
    std::vector<uint8_t> payload;
    if (EncodeHostStatusPayload(status, payload)) return payload;
    // Only the text is given up; the flags, the count and the stamp are encoded again unchanged.
    status.statusText.clear();
    EncodeHostStatusPayload(status, payload);
    return payload;
}

bool HandleStatusRequest(Client& client, const ipc::FrameHeader& header) {
    return QueueReply(client, ReplyCode(IndexOp::Status), header.requestId, EncodeHostStatus());
}

}  // namespace quorl::index
