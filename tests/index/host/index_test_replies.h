#pragma once

// The replies of the index pipe as a client that knows only the wire tables reads them. Each
// decoder takes one reply's payload and gives its fields as sent, or nothing when the payload
// does not follow its table: a count past the bytes that remain, a string running past the end,
// a flag other than 0 or 1, bytes left over. The values stay raw (flags as the u32 the host wrote,
// totals unclamped) so a test can check the exact number the host put on the wire.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorl::index::test {

struct StatusReply {  // 101
    uint32_t ready = 0;
    uint32_t entryCount = 0;
    std::wstring statusText;
    uint32_t pinyinReady = 0;
    uint64_t changeStamp = 0;
    uint32_t level = 0;
};

struct HitFields {
    std::wstring path;
    std::wstring name;
    uint32_t folder = 0;
    uint64_t size = 0;
    uint64_t modified = 0;  // FILETIME, 0 = unknown
};

struct ResultsReply {  // 102
    uint32_t total = 0;
    std::vector<HitFields> hits;
    uint64_t changeStamp = 0;
};

struct VolumeFields {
    std::wstring id;
    std::wstring label;
    std::wstring root;
    std::wstring fileSystem;
    std::wstring stateText;
    std::wstring detailText;
    uint32_t flags = 0;  // bit 0 information read, 1 NTFS, 2 included
    uint32_t driveKind = 0;
    uint32_t progressPercent = 0;
    uint64_t entryCount = 0;
};

struct VolumesReply {  // 103
    uint32_t machineScope = 0;
    std::wstring indexDirectory;
    std::vector<VolumeFields> volumes;
    // Machine scope only; a host of one user ends its reply with a single u32 0 instead.
    std::vector<std::wstring> excludedPaths;
    uint32_t excludeSystem = 0;
    std::vector<std::wstring> systemGroups;
    std::vector<std::wstring> systemGroupPaths;
};

struct PathStateFields {
    std::wstring path;
    uint64_t newestChange = 0;
    uint32_t changeCount = 0;
    uint32_t state = 0;
    std::array<uint32_t, 6> kindCounts{};
    uint32_t seventhCount = 0;
    uint32_t pathMarker = 0;
    uint32_t statusMarker = 0;
};

struct ChangePollReply {  // 105
    uint32_t status = 0;
    std::vector<PathStateFields> entries;
};

struct ChangeRecordFields {
    uint64_t first = 0;  // the record's time, which the cursor refers to
    uint64_t second = 0;
    uint32_t kind = 0;
    uint32_t flag = 0;
    uint32_t third = 0;
    std::wstring path;
    std::wstring secondPath;
};

struct ChangeReadReply {  // 106
    uint32_t status = 0;
    uint64_t cursor = 0;
    std::vector<ChangeRecordFields> records;
};

struct FeedRecordFields {  // the wire order is first, third, second
    uint64_t first = 0;
    uint64_t third = 0;
    uint64_t second = 0;
    uint32_t kind = 0;
    uint32_t flag = 0;
    std::wstring path;
    std::wstring secondPath;
};

struct IndexFeedReply {  // 107
    uint32_t version = 0;
    uint64_t generation = 0;
    uint64_t newestSequence = 0;
    uint64_t nextPosition = 0;
    uint32_t flags = 0;  // bit 0 ready, 1 up to date, 2 reset
    std::vector<FeedRecordFields> records;
};

struct FolderTotalFields {
    uint32_t known = 0;
    uint64_t bytes = 0;
};

struct FolderTotalsReply {  // 109
    uint32_t version = 0;
    std::vector<FolderTotalFields> folders;
};

std::optional<StatusReply> DecodeStatusReply(const std::vector<uint8_t>& payload);
std::optional<ResultsReply> DecodeResultsReply(const std::vector<uint8_t>& payload);
std::optional<VolumesReply> DecodeVolumesReply(const std::vector<uint8_t>& payload);
std::optional<ChangePollReply> DecodeChangePollReply(const std::vector<uint8_t>& payload);
std::optional<ChangeReadReply> DecodeChangeReadReply(const std::vector<uint8_t>& payload);
std::optional<IndexFeedReply> DecodeIndexFeedReply(const std::vector<uint8_t>& payload);
std::optional<FolderTotalsReply> DecodeFolderTotalsReply(const std::vector<uint8_t>& payload);

}  // namespace quorl::index::test
