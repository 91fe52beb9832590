/*
 * Turns reply payloads into structs. Each decoder reads its fields through one WireReader in wire
 * order, sizes every list from a count that is checked against the smallest possible entry, and
 * hands the filled struct to Finished, which gives it out only if the reader came through the
 * whole payload. The order of the reads is the format, so the statements cannot be rearranged. The
 * decoders share no state beyond these constants and helpers.
 */
#include "tests/index/host/index_test_replies.h"

#include "tests/index/host/test_wire_reader.h"

namespace quorl::index::test {
namespace {

// The fewest bytes one entry of each list takes: every string at least its count.
constexpr size_t kStringMin = 4;
// Two empty strings (8), the folder flag (4) and two split u64 values (8 each) make 28 bytes. A
// minimum above the real one would refuse valid replies, so it has to change together with the
// loop that reads the entry.
constexpr size_t kHitMin = 2 * kStringMin + 4 + 8 + 8;
constexpr size_t kVolumeMin = 6 * kStringMin + 3 * 4 + 8;
// 56 bytes in all: 6 * 4 covers kindCounts, and the last three 4s are seventhCount and the two
// markers.
constexpr size_t kPathStateMin = kStringMin + 8 + 4 + 4 + 6 * 4 + 4 + 4 + 4;
constexpr size_t kChangeRecordMin = 8 + 8 + 4 + 4 + 4 + 2 * kStringMin;
// 40 bytes against 36 for a change record, because third is a u64 here and a u32 there.
constexpr size_t kFeedRecordMin = 3 * 8 + 4 + 4 + 2 * kStringMin;
constexpr size_t kFolderTotalMin = 4 + 8;

// The decoders do not test single reads, so this one question at the end has to cover failed reads
// as well as leftover bytes.
template <typename Reply>
std::optional<Reply> Finished(const WireReader& reader, Reply reply) {
    if (!reader.Complete()) return std::nullopt;
    return reply;
}

// An empty list is just a count of 0.
std::vector<std::wstring> StringList(WireReader& reader) {
    std::vector<std::wstring> list(reader.Count(kStringMin));
    for (std::wstring& text : list) text = reader.Str();
    return list;
}

// A u64 the tables write as its low u32, then its high u32.
uint64_t Halves(WireReader& reader) {
    // Separate statements fix the order of the two reads; the operands of a single | could be
    // evaluated either way round. Both halves are widened first, since shifting a u32 by 32 is
    // undefined. Low 5 and high 1 give 0x100000005.
    const uint64_t low = reader.U32();
    const uint64_t high = reader.U32();
    return low | (high << 32);
}

}  // namespace

std::optional<StatusReply> DecodeStatusReply(const std::vector<uint8_t>& payload) {
    WireReader reader(payload);
    StatusReply reply;
    reply.ready = reader.Flag();
    reply.entryCount = reader.U32();
    reply.statusText = reader.Str();
    reply.pinyinReady = reader.Flag();
    reply.changeStamp = reader.U64();
    reply.level = reader.U32();
    return Finished(reader, std::move(reply));
}

std::optional<ResultsReply> DecodeResultsReply(const std::vector<uint8_t>& payload) {
    WireReader reader(payload);
    ResultsReply reply;
    reply.total = reader.U32();
    // Count gets the entry minimum so that an absurd count is caught before resize allocates for
    // it.
    reply.hits.resize(reader.Count(kHitMin));
    for (HitFields& hit : reply.hits) {
        hit.path = reader.Str();
        hit.name = reader.Str();
        hit.folder = reader.Flag();
        hit.size = Halves(reader);
        hit.modified = Halves(reader);
    }
    reply.changeStamp = reader.U64();
    return Finished(reader, std::move(reply));
}

std::optional<VolumesReply> DecodeVolumesReply(const std::vector<uint8_t>& payload) {
    WireReader reader(payload);
    VolumesReply reply;
    reply.machineScope = reader.Flag();
    reply.indexDirectory = reader.Str();
    reply.volumes.resize(reader.Count(kVolumeMin));
    for (VolumeFields& volume : reply.volumes) {
        volume.id = reader.Str();
        volume.label = reader.Str();
        volume.root = reader.Str();
        volume.fileSystem = reader.Str();
        volume.stateText = reader.Str();
        volume.detailText = reader.Str();
        volume.flags = reader.U32();
        volume.driveKind = reader.U32();
        volume.progressPercent = reader.U32();
        volume.entryCount = Halves(reader);
    }
    // The scope flag read first selects the tail: three lists with a flag after the first, or a
    // single u32 that must be 0.
    if (reply.machineScope == 1) {
        reply.excludedPaths = StringList(reader);
        reply.excludeSystem = reader.Flag();
        reply.systemGroups = StringList(reader);
        reply.systemGroupPaths = StringList(reader);
    } else if (reader.U32() != 0) {
        return std::nullopt;  // a host of one user has no configuration to send
    }
    return Finished(reader, std::move(reply));
}

std::optional<ChangePollReply> DecodeChangePollReply(const std::vector<uint8_t>& payload) {
    WireReader reader(payload);
    ChangePollReply reply;
    reply.status = reader.U32();
    reply.entries.resize(reader.Count(kPathStateMin));
    for (PathStateFields& entry : reply.entries) {
        entry.path = reader.Str();
        entry.newestChange = reader.U64();
        entry.changeCount = reader.U32();
        entry.state = reader.U32();
        // The array's size sets how many counts are read, so resizing it shifts every later field
        // and kPathStateMin.
        for (uint32_t& count : entry.kindCounts) count = reader.U32();
        entry.seventhCount = reader.U32();
        entry.pathMarker = reader.Flag();
        entry.statusMarker = reader.Flag();
    }
    return Finished(reader, std::move(reply));
}

std::optional<ChangeReadReply> DecodeChangeReadReply(const std::vector<uint8_t>& payload) {
    WireReader reader(payload);
    ChangeReadReply reply;
    reply.status = reader.U32();
    reply.cursor = reader.U64();
    reply.records.resize(reader.Count(kChangeRecordMin));
    for (ChangeRecordFields& record : reply.records) {
        record.first = reader.U64();
        record.second = reader.U64();
        record.kind = reader.U32();
        record.flag = reader.Flag();
        record.third = reader.U32();
        record.path = reader.Str();
        record.secondPath = reader.Str();
    }
    return Finished(reader, std::move(reply));
}

std::optional<IndexFeedReply> DecodeIndexFeedReply(const std::vector<uint8_t>& payload) {
    WireReader reader(payload);
    IndexFeedReply reply;
    reply.version = reader.U32();
    reply.generation = reader.U64();
    reply.newestSequence = reader.U64();
    reply.nextPosition = reader.U64();
    reply.flags = reader.U32();
    reply.records.resize(reader.Count(kFeedRecordMin));
    for (FeedRecordFields& record : reply.records) {
        record.first = reader.U64();
        // Putting second before third would swap the values unnoticed by the reader, since both
        // are u64 and the payload would still be used up exactly.
        record.third = reader.U64();
        record.second = reader.U64();
        record.kind = reader.U32();
        record.flag = reader.Flag();
        record.path = reader.Str();
        record.secondPath = reader.Str();
    }
    return Finished(reader, std::move(reply));
}

std::optional<FolderTotalsReply> DecodeFolderTotalsReply(const std::vector<uint8_t>& payload) {
    WireReader reader(payload);
    FolderTotalsReply reply;
    reply.version = reader.U32();
    reply.folders.resize(reader.Count(kFolderTotalMin));
    for (FolderTotalFields& folder : reply.folders) {
        folder.known = reader.Flag();
        // The total is on the wire even when known is 0, so an entry has a fixed size of 12 bytes.
        folder.bytes = reader.U64();
    }
    return Finished(reader, std::move(reply));
}

}  // namespace quorl::index::test
