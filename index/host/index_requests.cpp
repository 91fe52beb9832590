// Reading the index pipe's requests. A malformed payload closes the connection, so the reader stops
// at the first fault and nothing it read counts.

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "index/host/index_codec.h"

namespace quorl::index {
namespace {

// Reads little-endian fields from a payload. Any read past the end, and any count or length
// outside its range or larger than what the remaining bytes can hold, clears ok for good; the
// check comes before anything is allocated.
class PayloadReader {
public:
    // Keeps only the pointer, so the payload must outlive the reader.
    PayloadReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint32_t U32() { return Value<uint32_t>(); }
    int32_t I32() { return Value<int32_t>(); }
    uint64_t U64() { return Value<uint64_t>(); }
    int64_t I64() { return Value<int64_t>(); }

    // A string of min_units to max_units UTF-16 units.
    std::wstring String(size_t min_units, size_t max_units) {
        const uint32_t units = U32();
        // Dividing what remains, rather than multiplying the units, cannot overflow, and an odd
        // last byte does not count: 7 bytes left hold at most 3 units.
        if (!ok_ || units < min_units || units > max_units || units > Remaining() / sizeof(wchar_t)) {
            ok_ = false;
            return {};
        }
        std::wstring text(units, L'\0');
        // The bytes are copied because a string may begin at an offset that is not aligned for
        // wchar_t.
        if (units != 0) std::memcpy(text.data(), data_ + offset_, units * sizeof(wchar_t));
        offset_ += units * sizeof(wchar_t);
        return text;
    }

    // A count of min..max entries, each at least entry_bytes long.
    uint32_t Count(uint32_t min, uint32_t max, size_t entry_bytes) {
        const uint32_t count = U32();
        // With 40 bytes left and entries of at least 4 bytes, a count of 11 is refused before the
        // caller reserves room for it. entry_bytes is a divisor and must not be 0.
        if (!ok_ || count < min || count > max || count > Remaining() / entry_bytes) {
            ok_ = false;
            return 0;
        }
        return count;
    }

    // For a value that was read well but is not allowed. Later reads then return zeros or empty
    // strings, so callers may go on to their final check.
    void Fail() { ok_ = false; }
    bool ok() const { return ok_; }
    // offset_ moves only after a check against this number, so it never passes size_ and the
    // subtraction cannot wrap.
    size_t Remaining() const { return size_ - offset_; }
    // Read without fault and every byte used.
    bool Complete() const { return ok_ && offset_ == size_; }

private:
    // On a fault this gives zero and leaves offset_ where it was. A zero is therefore no proof of
    // a good read; ok() has to be asked before the value counts.
    template <typename T>
    T Value() {
        T value{};
        if (!ok_ || Remaining() < sizeof(T)) {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, data_ + offset_, sizeof(T));
        offset_ += sizeof(T);
        return value;
    }

    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
    bool ok_ = true;
};

static_assert(sizeof(wchar_t) == 2, "strings travel as UTF-16 units");

constexpr uint32_t kQueryRanked = 1u << 0;
constexpr uint32_t kQueryFoldersOnly = 1u << 1;
constexpr uint32_t kQueryDescending = 1u << 2;
constexpr uint32_t kQueryLive = 1u << 3;
// The least a string can take is its count, so this serves as the entry size when a list of
// strings is checked.
constexpr size_t kStringCountBytes = sizeof(uint32_t);

bool ReadQuery(PayloadReader& in, FileNameQuery& query) {
    // Bits above the four known ones are ignored, not refused.
    const uint32_t flags = in.U32();
    query.ranked = (flags & kQueryRanked) != 0;
    query.foldersOnly = (flags & kQueryFoldersOnly) != 0;
    query.descending = (flags & kQueryDescending) != 0;
    query.live = (flags & kQueryLive) != 0;
    query.sortKey = in.U32();
    // A limit that is too high is lowered and the query still served, while a text or scope that
    // is too long closes the connection.
    query.limit = std::min(in.U32(), kMaxQueryLimit);
    query.offset = in.U32();
    query.text = in.String(0, kMaxQueryTextUnits);
    query.scope = in.String(0, kMaxQueryScopeUnits);
    if (!in.ok()) return false;
    // The result-set id is optional, but a few bytes where it would begin are a broken request.
    query.resultSetId = 0;
    // No bytes left means no id, and it stays 0. One to seven bytes close the connection; from
    // eight on, the first eight are the id and the rest is ignored.
    if (in.Remaining() == 0) return true;
    if (in.Remaining() < sizeof(uint64_t)) return false;
    query.resultSetId = in.U64();
    return true;
}

bool ReadChangeRecording(PayloadReader& in, ChangeRecordingRequest& request) {
    const uint32_t on = in.U32();
    // Only 0 and 1 are accepted, and Complete also refuses anything after these four bytes.
    if (on > 1) in.Fail();
    request.on = on == 1;
    return in.Complete();
}

bool ReadChangePoll(PayloadReader& in, ChangePollRequest& request) {
    request.since = in.U64();
    const uint32_t count = in.Count(0, kMaxPolledPaths, kStringCountBytes);
    request.paths.reserve(count);
    // A string that fails is still pushed as an empty one, but it also ends the loop and makes
    // Complete false, so the list is not used.
    for (uint32_t i = 0; i < count && in.ok(); ++i) request.paths.push_back(in.String(1, kMaxFeedPathUnits));
    return in.Complete();
}

bool ReadChangeRead(PayloadReader& in, ChangeReadRequest& request) {
    request.folder = in.String(1, kMaxFeedPathUnits);
    request.from = in.I64();
    request.to = in.I64();
    request.maxRecords = in.U32();
    request.kind = in.I32();
    // Both ranges are checked after all fields are read; a short payload leaves maxRecords at 0,
    // which fails here as well.
    if (request.maxRecords < 1 || request.maxRecords > kMaxReadRecords) in.Fail();
    if (request.kind < kAllChangeKinds || request.kind > kLastFilterKind) in.Fail();
    return in.Complete();
}

bool ReadIndexFeed(PayloadReader& in, IndexFeedRequest& request) {
    const uint32_t version = in.U32();
    const uint32_t mode = in.U32();
    // The mode is checked as a number, before it becomes an enum value. An unknown mode is still
    // stored below, but ok() is then false and the request is dropped.
    if (version != kIndexFeedVersion || mode > static_cast<uint32_t>(IndexFeedRequestMode::ChangesSince)) in.Fail();
    request.mode = static_cast<IndexFeedRequestMode>(mode);
    request.scope = in.String(0, kMaxFolderUnits);
    request.generation = in.U64();
    request.position = in.U64();
    return in.ok();  // later bytes are ignored
}

bool ReadReleaseResultSet(PayloadReader& in, ReleaseResultSetRequest& request) {
    request.resultSetId = in.U64();
    return in.ok();  // later bytes are ignored
}

bool ReadFolderTotals(PayloadReader& in, FolderTotalsRequest& request) {
    if (in.U32() != kFolderTotalsVersion) in.Fail();
    // At least one folder is required, whereas a change poll may name no paths.
    const uint32_t count = in.Count(1, kMaxTotalsFolders, kStringCountBytes);
    request.folders.reserve(count);
    for (uint32_t i = 0; i < count && in.ok(); ++i) request.folders.push_back(in.String(1, kMaxFolderUnits));
    return in.Complete();
}

// Reads into a local body and moves it into the request only on success, so a refused request
// keeps the empty body that DecodeRequest gave it.
template <typename Body, typename Read>
RequestVerdict ReadBody(PayloadReader& in, IndexRequest& request, Read read) {
    Body body;
    if (!read(in, body)) return RequestVerdict::Close;
    request.body = std::move(body);
    return RequestVerdict::Serve;
}

}  // namespace

// The operation code is not looked at here, since an unknown one is DecodeRequest's to answer,
// with Ignore and not Close.
bool IsAcceptableRequestHeader(const ipc::FrameHeader& header) {
    return header.magic == kIndexFrameMagic && header.payloadLength <= kMaxRequestPayload;
}

RequestVerdict DecodeRequest(uint32_t op, const uint8_t* payload, size_t size, IndexRequest& request) {
    if (size > kMaxRequestPayload) return RequestVerdict::Close;
    PayloadReader in(payload, size);
    // IndexOp has a fixed underlying type, so any u32 can be cast to it, and an unknown number
    // simply matches no case below.
    request.op = static_cast<IndexOp>(op);
    // Clears the body of an earlier request, in case the caller uses the same object again.
    request.body = std::monostate{};
    switch (request.op) {
        case IndexOp::Status:
        case IndexOp::VolumeList:
        case IndexOp::Shutdown:
            // These three carry no fields, so a payload sent with them is neither read nor
            // refused.
            return RequestVerdict::Serve;
        case IndexOp::FileNameQuery:
            return ReadBody<FileNameQuery>(in, request, ReadQuery);
        case IndexOp::ChangeRecording:
            return ReadBody<ChangeRecordingRequest>(in, request, ReadChangeRecording);
        case IndexOp::ChangePoll:
            return ReadBody<ChangePollRequest>(in, request, ReadChangePoll);
        case IndexOp::ChangeRead:
            return ReadBody<ChangeReadRequest>(in, request, ReadChangeRead);
        case IndexOp::IndexFeed:
            return ReadBody<IndexFeedRequest>(in, request, ReadIndexFeed);
        case IndexOp::ReleaseResultSet:
            return ReadBody<ReleaseResultSetRequest>(in, request, ReadReleaseResultSet);
        case IndexOp::FolderTotals:
            return ReadBody<FolderTotalsRequest>(in, request, ReadFolderTotals);
    }
    // Reached by a code with no case, such as 10. Its payload has not been read.
    return RequestVerdict::Ignore;
}

}  // namespace quorl::index
