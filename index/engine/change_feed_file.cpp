/*
 * Stores one user's feed as a binary file and reads it back. The file is a 44-byte header (magic,
 * entry count, four times, subscription flag) followed by the entries, and WriteFeedFile and
 * DecodeFeedFile must keep the same field order. Loading decodes the whole file into a separate
 * structure and fills the feed only when the decoding succeeds; otherwise it opens a gap. Saving
 * works from a snapshot, so it needs no lock, and replaces the previous file only once a temporary
 * one is complete.
 */
#include <windows.h>

#include <cstring>
#include <string_view>

#include "common/unique_handle.h"
#include "index/engine/change_feed.h"

namespace quorl::index {

namespace {

using FeedFileHandle = quorl::common::UniqueHandle<quorl::common::FileHandleTraits>;

constexpr char kFeedMagic[4] = {'Q', 'C', 'H', '3'};
// The older layout has only the magic and the count, 8 bytes, before its entries, which are laid
// out alike.
constexpr char kFeedOldMagic[4] = {'Q', 'C', 'H', '2'};
constexpr size_t kFeedWriteBufferBytes = 65536;

// Collects the file's bytes in one buffer and hands large pieces to the file directly.
class FeedFileWriter {
public:
    // The handle stays the caller's. Finish has to run before it is closed, since no destructor
    // writes out what is still buffered.
    explicit FeedFileWriter(HANDLE file) : file_(file) { buffer_.reserve(kFeedWriteBufferBytes); }

    void Append(const void* data, size_t bytes) {
        if (failed_) return;
        if (buffer_.empty() && bytes >= kFeedWriteBufferBytes) {
            WriteOut(data, bytes);
            return;
        }
        // With 65000 bytes held, 1000 more would exceed 65536, so the 65000 go out first and the
        // buffer then holds 1000; the bytes keep their order.
        if (buffer_.size() + bytes > kFeedWriteBufferBytes) {
            Drain();
            if (bytes >= kFeedWriteBufferBytes) {
                WriteOut(data, bytes);
                return;
            }
        }
        const char* first = static_cast<const char*>(data);
        buffer_.insert(buffer_.end(), first, first + bytes);
    }
    void U32(uint32_t value) { Append(&value, sizeof(value)); }
    void U64(uint64_t value) { Append(&value, sizeof(value)); }
    void Text(const std::wstring& text) {
        U32(static_cast<uint32_t>(text.size()));
        Append(text.data(), text.size() * sizeof(wchar_t));
    }
    // False when any write failed.
    bool Finish() {
        Drain();
        return !failed_;
    }

private:
    void Drain() {
        if (!buffer_.empty()) WriteOut(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    void WriteOut(const void* data, size_t bytes) {
        const char* next = static_cast<const char*>(data);
        while (!failed_ && bytes > 0) {
            // WriteFile takes a 32-bit length, hence pieces of at most 1 GiB.
            const DWORD piece = static_cast<DWORD>(bytes > 0x40000000 ? 0x40000000 : bytes);
            DWORD written = 0;
            if (!WriteFile(file_, next, piece, &written, nullptr) || written != piece) failed_ = true;
            next += piece;
            bytes -= piece;
        }
    }

    HANDLE file_;
    std::vector<char> buffer_;
    bool failed_ = false;
};

// Reads little-endian fields of a whole file held in memory; every read is checked against the end.
class FeedFileReader {
public:
    explicit FeedFileReader(std::string_view bytes) : bytes_(bytes) {}

    size_t Offset() const noexcept { return offset_; }
    size_t Left() const noexcept { return bytes_.size() - offset_; }
    bool U32(uint32_t& value) { return Take(&value, sizeof(value)); }
    bool U64(uint64_t& value) { return Take(&value, sizeof(value)); }
    // A length and that many units; the length is checked against what is left before anything
    // is allocated, so a damaged file never asks for more memory than its own size.
    bool Text(std::wstring& text) {
        uint32_t units = 0;
        // Dividing what is left avoids an overflowing product: 10 bytes left allow at most 5
        // units.
        if (!U32(units) || units > Left() / sizeof(wchar_t)) return false;
        text.resize(units);
        return Take(text.data(), units * sizeof(wchar_t));
    }

private:
    // Takes all or nothing: a failed read leaves both the output and the offset as they were, so
    // Left never wraps below zero.
    bool Take(void* out, size_t bytes) {
        if (Left() < bytes) return false;
        std::memcpy(out, bytes_.data() + offset_, bytes);
        offset_ += bytes;
        return true;
    }

    std::string_view bytes_;
    size_t offset_ = 0;
};

struct FeedFileContents {
    bool old_layout = false;
    uint64_t feed_start = 0;
    uint64_t unsubscribed_at = 0;
    uint64_t gap_at = 0;
    uint64_t gap_until = 0;
    bool subscribed = false;
    std::vector<ChangeRecord> entries;
    uint64_t highest_next_sequence = 0;
};

// Decodes a feed file; false for an invalid one.
bool DecodeFeedFile(std::string_view bytes, uint64_t now, FeedFileContents& out) {
    // This check covers the magic and the count, and the 44-byte one below covers the other header
    // fields, which is why the header reads ignore their results.
    if (bytes.size() < kFeedOldHeaderBytes) return false;
    if (std::memcmp(bytes.data(), kFeedOldMagic, 4) == 0) {
        out.old_layout = true;
    } else if (std::memcmp(bytes.data(), kFeedMagic, 4) != 0) {
        return false;
    }
    FeedFileReader reader(bytes.substr(4));
    uint32_t count = 0;
    reader.U32(count);
    if (count > kFeedMaxEntries) return false;
    uint32_t subscribed = 0;
    if (!out.old_layout) {
        if (bytes.size() < kFeedHeaderBytes) return false;
        reader.U64(out.feed_start);
        reader.U64(out.unsubscribed_at);
        reader.U64(out.gap_at);
        reader.U64(out.gap_until);
        reader.U32(subscribed);
        if (subscribed > 1) return false;
        out.subscribed = subscribed != 0;
    }
    uint64_t oldest_time = 0;
    bool saw_entry = false;
    for (uint32_t i = 0; i < count; ++i) {
        ChangeRecord entry;
        uint32_t kind = 0;
        uint32_t directory = 0;
        if (!reader.U64(entry.seq) || !reader.U64(entry.time) || !reader.U64(entry.identity) || !reader.U32(kind) ||
            !reader.U32(directory) || !reader.U32(entry.marker) || !reader.Text(entry.path) ||
            !reader.Text(entry.old_path))
            return false;
        if (kind > kLastChangeKind || entry.marker > 1) return false;
        // Markers still have to be well formed, but they are not loaded and do not count towards
        // the next sequence.
        if (entry.marker == 1) continue;
        entry.kind = static_cast<ChangeKind>(kind);
        entry.is_directory = directory != 0;
        if (!entry.ApplyRecycleBinRule()) continue;
        // Counted before the age check, so that the numbers of expired entries are not given out
        // again: an expired entry with sequence 41 makes the next at least 42.
        if (entry.seq + 1 > out.highest_next_sequence) out.highest_next_sequence = entry.seq + 1;
        if (out.old_layout && (!saw_entry || entry.time < oldest_time)) oldest_time = entry.time;
        saw_entry = true;
        if (entry.time + kFeedRetentionSeconds < now) continue;
        out.entries.push_back(std::move(entry));
    }
    // Bytes left over mean that the count and the content disagree.
    if (reader.Left() != 0) return false;
    if (out.old_layout) out.feed_start = oldest_time;
    return true;
}

}  // namespace

void ChangeFeed::LoadFeedFile(const std::wstring& sid, UserFeed& feed) {
    if (feed.loaded) return;
    // Set before the attempt, so the file is read at most once per feed, and a directory set after
    // this point no longer brings it in.
    feed.loaded = true;
    const std::wstring path = FeedFilePath(directory, sid);
    if (directory.empty()) return;
    FeedFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A file that cannot be opened, as for a new user, leaves an empty feed without a gap.
    if (!file) return;
    const uint64_t now = clocks_.UnixTimeNow();
    FeedFileContents contents;
    bool valid = false;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0 &&
        static_cast<uint64_t>(size.QuadPart) <= kFeedMaxFileBytes) {
        std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
        DWORD read = 0;
        if (ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
            read == bytes.size()) {
            valid = DecodeFeedFile(bytes, now, contents);
        }
    }
    if (!valid) {
        // What was read cannot be trusted; readers learn that changes may be missing.
        feed.OpenGap(now);
        return;
    }
    // Only raised here, because feeds loaded earlier may already have used higher numbers.
    if (contents.highest_next_sequence > next_sequence) next_sequence = contents.highest_next_sequence;
    feed.feed_start = contents.feed_start;
    feed.unsubscribed_at = contents.unsubscribed_at;
    feed.gap_at = contents.gap_at;
    feed.gap_until = contents.gap_until;
    // The lease is not stored: a feed loaded as subscribed records nothing until Subscribe grants
    // a new one.
    feed.subscribed = contents.subscribed;
    feed.has_gap = feed.gap_until != 0;
    feed.entries = std::move(contents.entries);
    feed.generation += 1;
    feed.dirty = false;
    if (contents.old_layout) {
        // The old layout holds no gap information, and is rewritten in the current one.
        if (feed.feed_start != 0) feed.OpenGap(now);
        // Needed for an old file with no usable entries, where the start is 0 and no gap has
        // marked the feed.
        feed.dirty = true;
    }
}

bool ChangeFeed::WriteFeedFile(const std::wstring& sid, const FeedSnapshot& snapshot) const {
    if (snapshot.folder.empty()) return false;
    const std::wstring final_path = FeedFilePath(snapshot.folder, sid);
    // In the same folder, so the move below is a rename within one volume.
    const std::wstring temporary = final_path + L".tmp";
    bool written = false;
    {
        FeedFileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        FeedFileWriter writer(file.Get());
        writer.Append(kFeedMagic, sizeof(kFeedMagic));
        writer.U32(static_cast<uint32_t>(snapshot.entries.size()));
        writer.U64(snapshot.feed_start);
        writer.U64(snapshot.unsubscribed_at);
        writer.U64(snapshot.gap_at);
        writer.U64(snapshot.gap_until);
        writer.U32(snapshot.subscribed ? 1 : 0);
        for (const ChangeRecord& entry : snapshot.entries) {
            writer.U64(entry.seq);
            writer.U64(entry.time);
            writer.U64(entry.identity);
            writer.U32(static_cast<uint32_t>(entry.kind));
            writer.U32(entry.is_directory ? 1 : 0);
            writer.U32(entry.marker);
            writer.Text(entry.path);
            writer.Text(entry.old_path);
        }
        written = writer.Finish();
        // The close can report a write the system had only buffered, so its result counts.
        if (!CloseHandle(file.Release())) written = false;
    }
    // The previous feed file is still intact here; a leftover temporary is overwritten by the next
    // attempt through CREATE_ALWAYS.
    if (!written) return false;
    return MoveFileExW(temporary.c_str(), final_path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
           FALSE;
}

}  // namespace quorl::index
