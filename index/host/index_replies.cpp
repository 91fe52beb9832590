// Writing the index pipe's replies. A reply may not pass the reply limit, so the writer refuses any
// field that would take it past and the payload is given up rather than built to full size first.

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "index/host/index_codec.h"

namespace quorl::index {
namespace {

// Gathers the fields of one payload in call order. The first field that does not fit sets over_
// for good, and each later write is then dropped, even one small enough to fit. Encoders can
// therefore write straight through without checking and learn the outcome from Take.
class PayloadWriter {
public:
    void U32(uint32_t value) { Raw(&value, sizeof(value)); }
    void U64(uint64_t value) { Raw(&value, sizeof(value)); }
    void Flag(bool value) { U32(value ? 1u : 0u); }
    // The u32 count of a 64-bit number, 0xFFFFFFFF when it does not fit.
    void ClampedU32(uint64_t value) {
        U32(static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max())));
    }
    void Count(size_t count) { ClampedU32(count); }
    void String(const std::wstring& text) {
        // Count and text are checked as one, so a count is never left without its text. Three
        // units need 4 + 6 = 10 bytes.
        if (!Fits(sizeof(uint32_t) + text.size() * sizeof(wchar_t))) return;
        U32(static_cast<uint32_t>(text.size()));
        Raw(text.data(), text.size() * sizeof(wchar_t));
    }
    void Strings(const std::vector<std::wstring>& texts) {
        Count(texts.size());
        for (const std::wstring& text : texts) String(text);
    }

    bool over() const { return over_; }
    // The payload, or false and nothing when a field did not fit.
    bool Take(std::vector<uint8_t>& payload) {
        payload.clear();
        if (over_) return false;
        // The bytes are moved out, so a writer is good for one successful Take.
        payload = std::move(bytes_);
        return true;
    }

private:
    bool Fits(size_t more) {
        // bytes_ never grows past the limit, so the subtraction cannot wrap, as a sum with a huge
        // `more` could. A field that ends exactly on the limit still fits.
        if (!over_ && more > kMaxReplyPayload - bytes_.size()) over_ = true;
        return !over_;
    }
    void Raw(const void* data, size_t size) {
        if (!Fits(size)) return;
        const auto* first = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), first, first + size);
    }

    std::vector<uint8_t> bytes_;
    bool over_ = false;
};

// Without hits the reply keeps its total and change stamp around a count of 0, which is the 16
// fixed bytes.
void WriteResults(PayloadWriter& out, const FileNameResultsReply& reply, bool with_hits) {
    out.ClampedU32(reply.total);
    out.Count(with_hits ? reply.hits.size() : 0);
    if (with_hits) {
        for (const FileNameHit& hit : reply.hits) {
            // Once over, the payload is lost anyway, so the remaining hits are not walked.
            if (out.over()) break;
            out.String(hit.path);
            out.String(hit.name);
            out.Flag(hit.is_folder);
            out.U64(hit.size);  // the low half first: little-endian
            out.U64(hit.modified);
        }
    }
    out.U64(reply.changeStamp);
}

}  // namespace

// The cast keeps the whole length as long as the payload came from the encoders here, which stop
// at kMaxReplyPayload. A feed request, op 7, is answered with code 107.
ipc::FrameHeader ReplyHeader(IndexOp op, uint32_t requestId, size_t payloadLength) {
    ipc::FrameHeader header;
    header.magic = kIndexFrameMagic;
    header.op = ReplyCode(op);
    header.requestId = requestId;
    header.payloadLength = static_cast<uint32_t>(payloadLength);
    return header;
}

// Has no failure result: when the hits do not fit, the caller gets the total with no hits at all,
// never a part of the list.
std::vector<uint8_t> EncodeFileNameResultsPayload(const FileNameResultsReply& reply) {
    std::vector<uint8_t> payload;
    PayloadWriter out;
    WriteResults(out, reply, true);
    if (out.Take(payload)) return payload;
    // A fresh writer is needed because over_ cannot be cleared. Its 16 bytes always fit, so the
    // result of Take is not looked at.
    PayloadWriter bare;
    WriteResults(bare, reply, false);
    bare.Take(payload);
    return payload;
}

// The payload is 28 bytes plus two per unit of the status text, so a text of 5 units makes 38.
bool EncodeHostStatusPayload(const HostStatus& status, std::vector<uint8_t>& payload) {
    PayloadWriter out;
    out.Flag(status.ready);
    out.ClampedU32(status.entryCount);
    out.String(status.statusText);
    out.Flag(status.pinyinReady);
    out.U64(status.changeStamp);
    out.U32(kProtocolLevel);
    return out.Take(payload);
}

bool EncodeVolumeListPayload(const VolumeListReply& reply, std::vector<uint8_t>& payload) {
    PayloadWriter out;
    out.Flag(reply.machineScope);
    out.String(reply.indexDirectory);
    out.Count(reply.volumes.size());
    for (const VolumeRecord& volume : reply.volumes) {
        out.String(volume.id);
        out.String(volume.label);
        out.String(volume.root);
        out.String(volume.fileSystem);
        out.String(volume.stateText);
        out.String(volume.detailText);
        // A volume whose information was read and which is included, but is not NTFS, gives 1 | 4
        // = 5.
        out.U32((volume.infoRead ? 1u : 0u) | (volume.ntfs ? 2u : 0u) | (volume.included ? 4u : 0u));
        out.U32(volume.driveKind);
        out.U32(volume.progressPercent);
        out.U64(volume.entryCount);
    }
    // Outside machine scope a single zero stands where the count of excluded paths would be and
    // the payload ends there, even if the configuration fields are filled. In machine scope an
    // empty tail is four zeros, so the two forms differ in length.
    if (!reply.machineScope) {
        out.U32(0);
        return out.Take(payload);
    }
    out.Strings(reply.excludedPaths);
    out.Flag(reply.excludeSystem);
    out.Strings(reply.systemGroups);
    out.Strings(reply.systemGroupPaths);
    return out.Take(payload);
}

bool EncodeChangePollPayload(const ChangePollReply& reply, std::vector<uint8_t>& payload) {
    PayloadWriter out;
    out.U32(reply.status);
    out.Count(reply.entries.size());
    for (const PathStateEntry& entry : reply.entries) {
        out.String(entry.path);
        out.U64(entry.newestChange);
        out.U32(entry.changeCount);
        out.U32(entry.state);
        // The six counts go out in kind order with no count before them, so changing the array's
        // size changes the layout. An entry takes 56 bytes plus its path.
        for (uint32_t count : entry.kindCounts) out.U32(count);
        out.U32(entry.seventhCount);
        out.Flag(entry.pathMarker);
        out.Flag(entry.statusMarker);
    }
    return out.Take(payload);
}

bool EncodeChangeReadPayload(const ChangeReadReply& reply, std::vector<uint8_t>& payload) {
    PayloadWriter out;
    out.U32(reply.status);
    out.U64(reply.cursor);
    out.Count(reply.records.size());
    // After an overflow the loop runs on, but each write returns at once and Take reports the
    // failure.
    for (const ChangeReadRecord& record : reply.records) {
        out.U64(record.time);
        out.U64(record.second);
        out.U32(record.kind);
        out.Flag(record.flag);
        out.U32(record.third);
        out.String(record.path);
        out.String(record.secondPath);
    }
    return out.Take(payload);
}

bool EncodeIndexFeedPayload(const IndexFeedReply& reply, std::vector<uint8_t>& payload) {
    PayloadWriter out;
    out.U32(kIndexFeedVersion);
    out.U64(reply.generation);
    out.U64(reply.newestSequence);
    out.U64(reply.nextPosition);
    // A follower that has everything from a ready index gets 1 | 2 = 3; a reset adds 4.
    out.U32((reply.ready ? 1u : 0u) | (reply.upToDate ? 2u : 0u) | (reply.reset ? 4u : 0u));
    out.Count(reply.records.size());
    for (const IndexFeedRecord& record : reply.records) {
        out.U64(record.first);
        // `third` goes before `second`, unlike the order of the struct. Both are u64, so swapping
        // them would keep the length and show up only as wrong values.
        out.U64(record.third);
        out.U64(record.second);
        out.U32(record.kind);
        out.Flag(record.flag);
        out.String(record.path);
        out.String(record.secondPath);
    }
    return out.Take(payload);
}

// Entries carry no folder text, so a reader can match them to its folders only by position; the
// order of `totals` must be kept. Three folders take 8 + 3 * 12 = 44 bytes.
bool EncodeFolderTotalsPayload(const std::vector<FolderTotalEntry>& totals, std::vector<uint8_t>& payload) {
    PayloadWriter out;
    out.U32(kFolderTotalsVersion);
    out.Count(totals.size());
    for (const FolderTotalEntry& total : totals) {
        out.Flag(total.known);
        // An unknown folder is sent as 0 whatever its bytes field holds.
        out.U64(total.known ? total.bytes : 0);
    }
    return out.Take(payload);
}

}  // namespace quorl::index
