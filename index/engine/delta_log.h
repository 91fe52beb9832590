#pragma once

// The delta log: the changes made to the index since its base snapshot, as compact records
// appended to one file per volume, so that a restart replays them onto the same base instead of
// rebuilding. A log is bound to its base by the base's build stamp and starts empty for each new one.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/unique_handle.h"

namespace quorl::index {

enum class DeltaOp : uint8_t { Add = 1, Change = 2, Remove = 3, Journal = 4 };

// The groups a change record carries, written in the order ParentAndFlags, Details, Name.
namespace DeltaChange {
inline constexpr uint8_t ParentAndFlags = 0x01;
inline constexpr uint8_t Name = 0x02;
inline constexpr uint8_t Details = 0x04;
}  // namespace DeltaChange

inline constexpr uint32_t kDeltaLogVersion = 2;
inline constexpr uint32_t kDeltaLogHeaderBytes = 16;
// The longest name a record holds; longer names are written cut to it.
inline constexpr uint32_t kDeltaMaxNameUnits = 0xFFFF;

#pragma pack(push, 1)
struct DeltaLogHeader {
    char magic[4] = {'Q', 'D', 'L', 'T'};
    uint32_t version = kDeltaLogVersion;
    uint64_t base_built = 0;
};
#pragma pack(pop)
static_assert(sizeof(DeltaLogHeader) == kDeltaLogHeaderBytes);

// Called once per record in file order. Values a kind does not carry come as node -1 (journal
// records), parent -1 and zeros; the name is valid only during the call.
using DeltaRecordCallback =
    std::function<void(DeltaOp op, int32_t node, int32_t parent, uint8_t flags, uint8_t change_bits, uint32_t modified,
                       uint64_t size, std::wstring_view name, uint64_t file_reference, uint64_t journal_id,
                       int64_t next_usn)>;

// One open log. Appends only add to the pending bytes; Flush writes them at the end position.
// Used by the engine's worker alone, so it has no lock.
class DeltaLog {
public:
    DeltaLog() = default;
    ~DeltaLog();
    DeltaLog(const DeltaLog&) = delete;
    DeltaLog& operator=(const DeltaLog&) = delete;

    // Opens or creates the file for the base of stamp `base_built`. An empty file gets its header;
    // an existing one must carry this stamp. A last record cut off by a crash during a flush is cut
    // away, so that what is appended follows the last complete record. False (the log closed, the
    // file as it was) for an empty path, a file that cannot be opened, a foreign header or a
    // record that cannot be read.
    bool Open(const std::wstring& path, uint64_t base_built);

    void AppendAdd(int32_t node, int32_t parent, uint8_t flags, uint32_t modified, uint64_t size,
                   std::wstring_view name, uint64_t file_reference);
    // Fields of groups not in `change_bits` are ignored.
    void AppendChange(int32_t node, uint8_t change_bits, int32_t parent, uint8_t flags, uint32_t modified,
                      uint64_t size, std::wstring_view name);
    void AppendRemove(int32_t node);
    void AppendJournal(uint64_t journal_id, int64_t next_usn);

    // Writes the pending bytes. On failure the file is cut back to the old end and the bytes stay
    // pending for the next attempt; a closed log fails and keeps them too.
    bool Flush();
    // A last write of the pending bytes, then the log is closed and emptied.
    void Close();

    // What writes one chunk of a flush; WriteFile unless a test puts a failing one in its place.
    using ChunkWriter = BOOL(WINAPI*)(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD written, LPOVERLAPPED overlapped);
    void SetChunkWriter(ChunkWriter writer) noexcept { write_chunk_ = writer != nullptr ? writer : &WriteFile; }

    bool IsOpen() const noexcept { return file_.IsValid(); }
    const std::wstring& Path() const noexcept { return path_; }
    uint64_t BaseBuilt() const noexcept { return base_built_; }
    uint64_t EndPosition() const noexcept { return end_position_; }
    const std::vector<uint8_t>& PendingBytes() const noexcept { return pending_; }

private:
    bool WritePending();
    template <typename T>
    void Put(T value);
    void PutName(std::wstring_view name);

    common::UniqueHandle<common::FileHandleTraits> file_;
    std::wstring path_;
    std::vector<uint8_t> pending_;
    uint64_t end_position_ = 0;
    uint64_t base_built_ = 0;
    ChunkWriter write_chunk_ = &WriteFile;
};

// An add found in a log during replay before the ids below it, held until every log has been read
// and the adds are known to form the next ids. Its name lies in a pool the replay keeps for the
// held adds, so that holding one costs no allocation of its own.
struct PendingAdd {
    uint32_t source = 0;  // the log it came from, in the replay's list of logs (which holds its key)
    int32_t node = -1;
    int32_t parent = -1;
    uint8_t flags = 0;
    uint32_t modified = 0;
    uint64_t size = 0;
    uint64_t file_reference = 0;
    size_t name_offset = 0;  // UTF-16 units into the pool of the held adds' names
    uint16_t name_length = 0;
};

// One record as the reader takes it from the file. Fields the kind does not carry keep the
// defaults the replay callback documents.
struct DeltaRecord {
    DeltaOp op = DeltaOp::Add;
    int32_t node = -1;
    int32_t parent = -1;
    uint8_t flags = 0;
    uint8_t change_bits = 0;
    uint32_t modified = 0;
    uint64_t size = 0;
    std::wstring_view name;  // valid until the reader takes the next record
    uint64_t file_reference = 0;
    uint64_t journal_id = 0;
    int64_t next_usn = 0;
};

// Why a reader took no further record.
enum class DeltaReadStop : uint8_t {
    None,        // records may follow
    End,         // the end of the file, just after a complete record
    TornTail,    // a last record cut off at the end of the file, as a crash during a flush leaves it
    BadKind,     // a kind byte other than 1 to 4
    ReadFailed,  // the file could not be read on
};

// Takes the records of an open log one by one from just past its header, reading the file through
// a buffer as it goes. Records no events: the callers decide what a stop means.
class DeltaRecordReader {
public:
    DeltaRecordReader(HANDLE file, uint64_t file_size);

    // The next complete record; false once the reader has stopped.
    bool Next(DeltaRecord& record);
    DeltaReadStop Stop() const noexcept { return stop_; }
    // The file offset just past the last complete record.
    uint64_t CompleteEnd() const noexcept { return complete_end_; }
    // The file offset just past the last field read completely.
    uint64_t FieldEnd() const noexcept { return field_end_; }

private:
    bool Refill();

    HANDLE file_;
    uint64_t file_size_;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0;            // the next record's first byte in the buffer
    size_t end_ = 0;              // one past the bytes read into the buffer
    uint64_t buffer_offset_ = 0;  // the file offset of buffer_[0]
    uint64_t complete_end_ = 0;
    uint64_t field_end_ = 0;
    std::wstring name_;  // the current record's name, aligned for the view handed out
    DeltaReadStop stop_ = DeltaReadStop::None;
};

// Opens a log to replay it and checks its header. True with `file` left invalid for an empty path
// or a missing file (nothing to replay); false, with "index_wal_open_failed" or
// "index_wal_header_rejected" or (no size) "index_wal_record_rejected", for a log that cannot be
// replayed.
bool OpenDeltaLogForReplay(const std::wstring& path, uint64_t expected_built,
                           common::UniqueHandle<common::FileHandleTraits>& file, uint64_t& file_size);
// The event of a log whose records cannot be replayed past `offset`.
void RecordDeltaRecordRejected(uint64_t offset, uint64_t file_size) noexcept;

// Calls `visit(const DeltaRecord&)` for each record of the log at `path` in file order, with the
// outcomes and events of ReplayDeltaLog, which is this with a callback. An allocation that fails
// during the walk, the visitor's included, refuses the log like a record that cannot be read.
template <typename Visit>
bool ForEachDeltaRecord(const std::wstring& path, uint64_t expected_built, Visit&& visit,
                        uint64_t* complete_end = nullptr) {
    if (complete_end != nullptr) *complete_end = 0;
    common::UniqueHandle<common::FileHandleTraits> file;
    uint64_t size = 0;
    if (!OpenDeltaLogForReplay(path, expected_built, file, size)) return false;
    if (!file) return true;
    try {
        DeltaRecordReader reader(file.Get(), size);
        DeltaRecord record;
        while (reader.Next(record)) visit(static_cast<const DeltaRecord&>(record));
        if (complete_end != nullptr) *complete_end = reader.CompleteEnd();
        if (reader.Stop() == DeltaReadStop::BadKind || reader.Stop() == DeltaReadStop::ReadFailed) {
            RecordDeltaRecordRejected(reader.FieldEnd(), size);
            return false;
        }
    } catch (const std::bad_alloc&) {
        RecordDeltaRecordRejected(kDeltaLogHeaderBytes, size);
        return false;
    }
    // A record cut off at the end is what a crash during a flush leaves: the changes before it are
    // good, and the log's next opening cuts the rest away.
    return true;
}

// Reads one log and calls `callback` for each record. A missing file, an empty path or no
// callback: true without reading. A last record cut off at the end of the file ends the replay
// there with success; a foreign header, an unknown kind or a failed read fails with its event.
// `complete_end` (optional) receives the offset just past the last complete record.
bool ReplayDeltaLog(const std::wstring& path, uint64_t expected_built, const DeltaRecordCallback& callback,
                    uint64_t* complete_end = nullptr);

// The index directory + "\quorl-index-X.dlt" for the upper-cased drive letter X, or
// "\quorl-index.dlt" for 0; empty without an index directory.
std::wstring DeltaLogPath(wchar_t drive_letter);

}  // namespace quorl::index
