#pragma once

// The requests of the index pipe as a client that knows only the wire tables writes them: a
// header and the payload of each operation, field by field. Nothing here comes from the host's
// codec, so a fault on either side shows as a difference in bytes. The builders take the raw
// field values, versions and counts included, so a test can also write what the host must refuse.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorl::index::test {

// Operation codes of the requests; each reply's code is the request's plus 100.
inline constexpr uint32_t kOpStatus = 1;
inline constexpr uint32_t kOpQuery = 2;
inline constexpr uint32_t kOpVolumes = 3;
inline constexpr uint32_t kOpRecording = 4;
inline constexpr uint32_t kOpChangePoll = 5;
inline constexpr uint32_t kOpChangeRead = 6;
inline constexpr uint32_t kOpIndexFeed = 7;
inline constexpr uint32_t kOpRelease = 8;
inline constexpr uint32_t kOpFolderTotals = 9;
inline constexpr uint32_t kOpShutdown = 0x7fff0001;
inline constexpr uint32_t kReplyOffset = 100;

inline constexpr uint32_t kHeaderBytes = 16;
inline constexpr uint32_t kRequestLimit = 0x40000;
inline constexpr uint32_t kReplyLimit = 0x3000000;

// A file-name query as it goes on the wire; the defaults are those of a query built without
// arguments (ranked, 48 hits from the first, no set id).
struct QueryFields {
    uint32_t flags = 1;  // bit 0 ranked, 1 folders only, 2 descending, 3 live
    uint32_t sortKey = 0;
    uint32_t maxResults = 48;
    uint32_t offset = 0;
    std::wstring text;
    std::wstring scope;
    std::optional<uint64_t> resultSetId;  // absent: the field is not written at all
};

// The 16 header bytes: magic, op, request id and the payload length as given, so a test can
// write a header that does not match what follows.
std::vector<uint8_t> HeaderBytes(const char (&magic)[5], uint32_t op, uint32_t requestId,
                                 uint32_t payloadLength);

// A whole request: a QIDX header with the payload's own length, then the payload.
std::vector<uint8_t> RequestFrame(uint32_t op, uint32_t requestId,
                                  const std::vector<uint8_t>& payload = {});

std::vector<uint8_t> QueryPayload(const QueryFields& query);                    // op 2
std::vector<uint8_t> RecordingPayload(uint32_t on);                             // op 4
std::vector<uint8_t> ChangePollPayload(uint64_t since,                          // op 5
                                       const std::vector<std::wstring>& paths);
std::vector<uint8_t> ChangeReadPayload(const std::wstring& folder, int64_t from,  // op 6
                                       int64_t to, uint32_t maxRecords, int32_t kind);
std::vector<uint8_t> IndexFeedPayload(uint32_t version, uint32_t mode,           // op 7
                                      const std::wstring& scope, uint64_t generation,
                                      uint64_t position);
std::vector<uint8_t> ReleasePayload(uint64_t resultSetId);                      // op 8
std::vector<uint8_t> FolderTotalsPayload(uint32_t version,                      // op 9
                                         const std::vector<std::wstring>& folders);

}  // namespace quorl::index::test
