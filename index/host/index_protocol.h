#pragma once

// The index pipe's messages: the operation codes, the limits, and every request and reply as the
// host and its clients hold them. The byte layouts are written and read by index_codec.h only; this
// header includes nothing of the engine, so the program's clients can use it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/frame_header.h"
#include "index/host/file_name_query.h"
#include "index/query/file_name_results.h"

namespace quorl::index {

// "QIDX": the index pipe never accepts the header's shared default.
inline constexpr std::array<uint8_t, 4> kIndexFrameMagic = {'Q', 'I', 'D', 'X'};
static_assert(kIndexFrameMagic != ipc::kDefaultFrameMagic);

inline constexpr uint32_t kMaxRequestPayload = 0x40000;
inline constexpr uint32_t kMaxReplyPayload = 0x3000000;
inline constexpr uint32_t kProtocolLevel = 1;

enum class IndexOp : uint32_t {
    Status = 1,
    FileNameQuery = 2,
    VolumeList = 3,
    ChangeRecording = 4,
    ChangePoll = 5,
    ChangeRead = 6,
    IndexFeed = 7,
    ReleaseResultSet = 8,
    FolderTotals = 9,
    Shutdown = 0x7fff0001,  // a test host's only
};

// Each reply's code is its request's plus 100.
constexpr uint32_t ReplyCode(IndexOp op) { return static_cast<uint32_t>(op) + 100; }

// Limits of the request fields, in UTF-16 units or entries.
inline constexpr size_t kMaxFeedPathUnits = 32767;    // ops 5 and 6
inline constexpr size_t kMaxFolderUnits = 32768;      // ops 7 and 9
inline constexpr uint32_t kMaxPolledPaths = 256;      // op 5
inline constexpr uint32_t kMaxReadRecords = 200;      // op 6
inline constexpr int32_t kAllChangeKinds = -1;        // op 6
inline constexpr int32_t kLastFilterKind = 5;         // op 6
inline constexpr uint32_t kMaxTotalsFolders = 128;    // op 9
inline constexpr uint32_t kIndexFeedVersion = 1;      // op 7
inline constexpr uint32_t kFolderTotalsVersion = 1;   // op 9

// The fixed parts of the requests, in bytes.
inline constexpr size_t kQueryFixedBytes = 4 * 4 + 2 * 4;  // four u32 and two string counts
inline constexpr size_t kIndexFeedFixedBytes = 4 + 4 + 4 + 8 + 8;
inline constexpr size_t kChangeReadFixedBytes = 4 + 8 + 8 + 4 + 4;
static_assert(kQueryFixedBytes == 24);
static_assert(kIndexFeedFixedBytes == 28);
static_assert(kChangeReadFixedBytes == 28);

// --- Requests ------------------------------------------------------------------------------------

struct ChangeRecordingRequest {  // op 4
    bool on = false;
};

struct ChangePollRequest {  // op 5
    uint64_t since = 0;
    std::vector<std::wstring> paths;  // at most 256, each 1..32767 units
};

struct ChangeReadRequest {  // op 6
    std::wstring folder;  // 1..32767 units
    int64_t from = 0;
    int64_t to = 0;
    uint32_t maxRecords = 0;         // 1..200
    int32_t kind = kAllChangeKinds;  // -1 or 0..5
};

enum class IndexFeedRequestMode : uint32_t { Enumerate = 0, ChangesSince = 1 };

struct IndexFeedRequest {  // op 7
    IndexFeedRequestMode mode = IndexFeedRequestMode::Enumerate;
    std::wstring scope;       // 0..32768 units; empty = everything
    uint64_t generation = 0;  // 0 = none known
    uint64_t position = 0;    // a sequence in mode 1, the next entry number in mode 0
};

struct ReleaseResultSetRequest {  // op 8
    uint64_t resultSetId = 0;
};

struct FolderTotalsRequest {  // op 9
    std::vector<std::wstring> folders;  // 1..128, each 1..32768 units
};

// --- Replies -------------------------------------------------------------------------------------

struct HostStatus {  // reply 101
    bool ready = false;
    uint64_t entryCount = 0;  // sent clamped to 0xFFFFFFFF
    std::wstring statusText;
    bool pinyinReady = false;
    uint64_t changeStamp = 0;
};
// ready, count, the text's count, pinyin, stamp, level.
inline constexpr size_t kHostStatusFixedBytes = 4 + 4 + 4 + 4 + 8 + 4;
static_assert(kHostStatusFixedBytes == 28);

struct FileNameResultsReply {  // reply 102
    uint64_t total = 0;  // sent clamped to 0xFFFFFFFF
    std::vector<FileNameHit> hits;
    uint64_t changeStamp = 0;
};
inline constexpr size_t kResultsFixedBytes = 4 + 4 + 8;
// Path and name counts, folder flag, size and time halves.
inline constexpr size_t kHitFixedBytes = 4 + 4 + 4 + 8 + 8;
static_assert(kResultsFixedBytes == 16);
static_assert(kHitFixedBytes == 28);

struct VolumeRecord {  // one volume of reply 103
    std::wstring id;  // the volume GUID path, or "DRIVE:" and the letter; trimmed and upper-cased
    std::wstring label;
    std::wstring root;
    std::wstring fileSystem;
    std::wstring stateText;
    std::wstring detailText;
    bool infoRead = false;   // flag bit 0
    bool ntfs = false;       // flag bit 1
    bool included = false;   // flag bit 2
    uint32_t driveKind = 0;  // 0 fixed, 1 removable
    uint32_t progressPercent = 0;
    uint64_t entryCount = 0;
};

struct VolumeListReply {  // reply 103
    bool machineScope = false;
    std::wstring indexDirectory;
    std::vector<VolumeRecord> volumes;
    // The configuration tail, written only in machine scope.
    std::vector<std::wstring> excludedPaths;
    bool excludeSystem = false;
    std::vector<std::wstring> systemGroups;
    std::vector<std::wstring> systemGroupPaths;
};

// The status and state values that the host itself writes into replies 105 and 106.
enum class FeedCoverage : uint32_t {
    Covered = 1,
    NotVisible = 2,
    NotReady = 3,
    ExcludedVolume = 4,
    NotCovered = 5,
};

struct PathStateEntry {  // one path of reply 105
    std::wstring path;
    uint64_t newestChange = 0;
    uint32_t changeCount = 0;
    uint32_t state = 0;
    std::array<uint32_t, 6> kindCounts{};  // per change kind 0..5
    uint32_t seventhCount = 0;
    bool pathMarker = false;
    bool statusMarker = false;
};

struct ChangePollReply {  // reply 105
    uint32_t status = 0;
    std::vector<PathStateEntry> entries;
};

struct ChangeReadRecord {  // one record of reply 106
    uint64_t time = 0;  // the value the cursor refers to
    uint64_t second = 0;
    uint32_t kind = 0;
    bool flag = false;
    uint32_t third = 0;  // 0 or 1
    std::wstring path;
    std::wstring secondPath;
};

struct ChangeReadReply {  // reply 106
    uint32_t status = 0;
    uint64_t cursor = 0;
    std::vector<ChangeReadRecord> records;
};

struct IndexFeedRecord {  // one record of reply 107
    uint64_t first = 0;
    uint64_t second = 0;
    uint64_t third = 0;  // written before `second`, as the engine's record stores them
    uint32_t kind = 0;
    bool flag = false;
    std::wstring path;
    std::wstring secondPath;
};

struct IndexFeedReply {  // reply 107
    uint64_t generation = 0;
    uint64_t newestSequence = 0;
    uint64_t nextPosition = 0;
    bool ready = false;     // flag bit 0
    bool upToDate = false;  // flag bit 1
    bool reset = false;     // flag bit 2
    std::vector<IndexFeedRecord> records;
};

struct FolderTotalEntry {  // one folder of reply 109
    bool known = false;
    uint64_t bytes = 0;  // 0 when not known
};

}  // namespace quorl::index
