#pragma once

// Reads the index pipe's requests from their payloads and writes its replies' payloads. Pure
// functions over byte buffers, shared by the host and the program's clients so that a byte means
// the same on both ends. Layouts and limits are those of index_protocol.h.

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "common/frame_header.h"
#include "index/host/index_protocol.h"

namespace quorl::index {

// What the reader does with a received frame.
enum class RequestVerdict {
    Serve,   // the request was read; answer it
    Ignore,  // an operation the host does not know; the payload is read and dropped
    Close,   // malformed; close the connection without a reply
};

// Ops 1, 3 and the shutdown carry no body (their payloads are ignored).
using RequestBody = std::variant<std::monostate, FileNameQuery, ChangeRecordingRequest, ChangePollRequest,
                                 ChangeReadRequest, IndexFeedRequest, ReleaseResultSetRequest, FolderTotalsRequest>;

struct IndexRequest {
    IndexOp op = IndexOp::Status;
    RequestBody body;
};

// Whether the payload announced by a received header may be read at all: the magic must be the
// index pipe's and the length within the request limit. False closes the connection unread.
bool IsAcceptableRequestHeader(const ipc::FrameHeader& header);

// Reads the request of operation `op` from its payload. Every count and length is checked against
// the bytes that remain before anything is allocated for it, so a forged count costs nothing.
RequestVerdict DecodeRequest(uint32_t op, const uint8_t* payload, size_t size, IndexRequest& request);

// The header of a reply to `op` (or of a pushed status with request id 0); the payload is one of
// the encoders' below, so it is within the reply limit.
ipc::FrameHeader ReplyHeader(IndexOp op, uint32_t requestId, size_t payloadLength);

// Reply 102. Encoding stops as soon as the payload would pass the reply limit; the reply then
// holds the total and the change stamp and no hits.
std::vector<uint8_t> EncodeFileNameResultsPayload(const FileNameResultsReply& reply);

// Replies 101, 103, 105, 106, 107 and 109 (104 has an empty payload). Each returns false, leaving
// `payload` empty, when the payload would pass the reply limit; such a reply cannot be sent.
bool EncodeHostStatusPayload(const HostStatus& status, std::vector<uint8_t>& payload);
bool EncodeVolumeListPayload(const VolumeListReply& reply, std::vector<uint8_t>& payload);
bool EncodeChangePollPayload(const ChangePollReply& reply, std::vector<uint8_t>& payload);
bool EncodeChangeReadPayload(const ChangeReadReply& reply, std::vector<uint8_t>& payload);
bool EncodeIndexFeedPayload(const IndexFeedReply& reply, std::vector<uint8_t>& payload);
bool EncodeFolderTotalsPayload(const std::vector<FolderTotalEntry>& totals, std::vector<uint8_t>& payload);

}  // namespace quorl::index
