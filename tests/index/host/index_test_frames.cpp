/*
 * Builds the bytes a client would send. Each payload function turns its arguments into wire fields
 * through WireWriter, and RequestFrame puts a header from HeaderBytes in front of such a payload.
 * The order of the writer calls is the wire layout, so swapping two of them changes the request.
 * The functions reject no value and share no state.
 */
#include "tests/index/host/index_test_frames.h"

#include "tests/index/host/wire_writer.h"

namespace quorl::index::test {

// The parameter type admits only a five-char array, so a four-letter literal with its terminator
// fits and other lengths do not compile.
std::vector<uint8_t> HeaderBytes(const char (&magic)[5], uint32_t op, uint32_t requestId,
                                 uint32_t payloadLength) {
    WireWriter writer;
    writer.Ascii(magic).U32(op).U32(requestId).U32(payloadLength);
    return writer.bytes();
}

std::vector<uint8_t> RequestFrame(uint32_t op, uint32_t requestId,
                                  const std::vector<uint8_t>& payload) {
    // The length leaves the header out: a 12-byte payload gives length 12 in a 28-byte frame, an
    // empty one length 0 in 16 bytes.
    std::vector<uint8_t> frame =
        HeaderBytes("QIDX", op, requestId, static_cast<uint32_t>(payload.size()));
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

std::vector<uint8_t> QueryPayload(const QueryFields& query) {
    WireWriter writer;
    writer.U32(query.flags).U32(query.sortKey).U32(query.maxResults).U32(query.offset);
    writer.Str(query.text).Str(query.scope);
    // Presence decides, not value: an id of 0 is still written.
    if (query.resultSetId) writer.U64(*query.resultSetId);
    return writer.bytes();
}

std::vector<uint8_t> RecordingPayload(uint32_t on) { return WireWriter().U32(on).bytes(); }

std::vector<uint8_t> ChangePollPayload(uint64_t since, const std::vector<std::wstring>& paths) {
    WireWriter writer;
    // The count comes from the list, so an empty list still writes a 0 here.
    writer.U64(since).U32(static_cast<uint32_t>(paths.size()));
    for (const std::wstring& path : paths) writer.Str(path);
    return writer.bytes();
}

std::vector<uint8_t> ChangeReadPayload(const std::wstring& folder, int64_t from, int64_t to,
                                       uint32_t maxRecords, int32_t kind) {
    return WireWriter().Str(folder).I64(from).I64(to).U32(maxRecords).I32(kind).bytes();
}

std::vector<uint8_t> IndexFeedPayload(uint32_t version, uint32_t mode, const std::wstring& scope,
                                      uint64_t generation, uint64_t position) {
    return WireWriter().U32(version).U32(mode).Str(scope).U64(generation).U64(position).bytes();
}

std::vector<uint8_t> ReleasePayload(uint64_t resultSetId) {
    return WireWriter().U64(resultSetId).bytes();
}

std::vector<uint8_t> FolderTotalsPayload(uint32_t version,
                                         const std::vector<std::wstring>& folders) {
    WireWriter writer;
    writer.U32(version).U32(static_cast<uint32_t>(folders.size()));
    for (const std::wstring& folder : folders) writer.Str(folder);
    return writer.bytes();
}

}  // namespace quorl::index::test
