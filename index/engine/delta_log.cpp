#include "index/engine/delta_log.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <new>

#include "core/runtime_log.h"
#include "index/engine/index_directory.h"

namespace quorl::index {

namespace {

// Flushes write at most this much per call.
constexpr size_t kFlushChunkBytes = 1024 * 1024;
// The largest record: an add with a name of 0xFFFF units.
constexpr size_t kLargestRecordBytes = 32 + 2 * size_t{kDeltaMaxNameUnits};
// The reader's buffer holds at least one largest record beyond what it has parsed.
constexpr size_t kReadBufferBytes = 1024 * 1024 + kLargestRecordBytes;

bool HeaderMatches(const DeltaLogHeader& header, uint64_t built) {
    return std::memcmp(header.magic, "QDLT", 4) == 0 && header.version == kDeltaLogVersion &&
           header.base_built == built;
}

bool ReadAt(HANDLE file, uint64_t offset, void* out, DWORD bytes, DWORD& read) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    read = 0;
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && ReadFile(file, out, bytes, &read, nullptr);
}

bool CutFileAt(HANDLE file, uint64_t offset) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

enum class WalkEnd : uint8_t { Complete, TornTail, BadKind, ReadFailed };

struct WalkResult {
    WalkEnd end = WalkEnd::Complete;
    uint64_t complete_end = kDeltaLogHeaderBytes;  // just past the last complete record
    uint64_t field_end = kDeltaLogHeaderBytes;     // just past the last field read completely
};

// The fields of one record as the callback receives them.
struct DeltaRecord {
    DeltaOp op = DeltaOp::Add;
    int32_t node = -1;
    int32_t parent = -1;
    uint8_t flags = 0;
    uint8_t change_bits = 0;
    uint32_t modified = 0;
    uint64_t size = 0;
    std::wstring name;
    uint64_t file_reference = 0;
    uint64_t journal_id = 0;
    int64_t next_usn = 0;
};

// Takes fields one after another from bytes that end where the file ends or further.
class FieldCursor {
public:
    FieldCursor(const uint8_t* data, size_t available) : data_(data), available_(available) {}

    template <typename T>
    bool Take(T& out) {
        if (available_ - used_ < sizeof(T)) return false;
        std::memcpy(&out, data_ + used_, sizeof(T));
        used_ += sizeof(T);
        return true;
    }
    bool TakeName(std::wstring& out) {
        uint16_t length = 0;
        if (!Take(length)) return false;
        const size_t bytes = size_t{length} * sizeof(wchar_t);
        if (available_ - used_ < bytes) return false;
        out.resize(length);
        std::memcpy(out.data(), data_ + used_, bytes);
        used_ += bytes;
        return true;
    }
    size_t Used() const noexcept { return used_; }

private:
    const uint8_t* data_;
    size_t available_;
    size_t used_ = 0;
};

// 1 a complete record, 0 a record that runs past `available` (the end of the file), -1 an
// unknown kind. `used` is the end of the last field read completely.
int ParseRecord(const uint8_t* data, size_t available, DeltaRecord& record, size_t& used) {
    FieldCursor cursor(data, available);
    const auto finish = [&](int result) {
        used = cursor.Used();
        return result;
    };
    uint8_t kind = 0;
    if (!cursor.Take(kind)) return finish(0);
    record.node = -1;
    record.parent = -1;
    record.flags = 0;
    record.change_bits = 0;
    record.modified = 0;
    record.size = 0;
    record.name.clear();
    record.file_reference = 0;
    record.journal_id = 0;
    record.next_usn = 0;
    switch (kind) {
    case 1:
        record.op = DeltaOp::Add;
        if (!cursor.Take(record.node) || !cursor.Take(record.parent) || !cursor.Take(record.flags) ||
            !cursor.Take(record.modified) || !cursor.Take(record.size) || !cursor.TakeName(record.name) ||
            !cursor.Take(record.file_reference)) {
            return finish(0);
        }
        return finish(1);
    case 2:
        record.op = DeltaOp::Change;
        if (!cursor.Take(record.node) || !cursor.Take(record.change_bits)) return finish(0);
        if ((record.change_bits & DeltaChange::ParentAndFlags) != 0 &&
            (!cursor.Take(record.parent) || !cursor.Take(record.flags))) {
            return finish(0);
        }
        if ((record.change_bits & DeltaChange::Details) != 0 &&
            (!cursor.Take(record.modified) || !cursor.Take(record.size))) {
            return finish(0);
        }
        if ((record.change_bits & DeltaChange::Name) != 0 && !cursor.TakeName(record.name)) return finish(0);
        return finish(1);
    case 3:
        record.op = DeltaOp::Remove;
        return finish(cursor.Take(record.node) ? 1 : 0);
    case 4:
        record.op = DeltaOp::Journal;
        return finish(cursor.Take(record.journal_id) && cursor.Take(record.next_usn) ? 1 : 0);
    default:
        return finish(-1);
    }
}

// Walks the records from just past the header to `file_size`, reading through one buffer.
WalkResult WalkRecords(HANDLE file, uint64_t file_size, const DeltaRecordCallback* callback) {
    WalkResult result;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(kReadBufferBytes, file_size)));
    size_t begin = 0;  // the next record's first byte in the buffer
    size_t end = 0;    // one past the bytes read into the buffer
    uint64_t buffer_offset = kDeltaLogHeaderBytes;  // the file offset of buffer[0]
    uint64_t offset = kDeltaLogHeaderBytes;         // the next record's file offset
    DeltaRecord record;
    record.name.reserve(64);
    while (offset < file_size) {
        const uint64_t remaining = file_size - offset;
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kLargestRecordBytes, remaining));
        if (end - begin < wanted) {
            std::memmove(buffer.data(), buffer.data() + begin, end - begin);
            end -= begin;
            buffer_offset += begin;
            begin = 0;
            while (end < wanted) {
                const auto room = static_cast<DWORD>(
                    std::min<uint64_t>(buffer.size() - end, file_size - (buffer_offset + end)));
                DWORD read = 0;
                if (!ReadAt(file, buffer_offset + end, buffer.data() + end, room, read) || read == 0) {
                    result.end = WalkEnd::ReadFailed;
                    return result;
                }
                end += read;
            }
        }
        size_t used = 0;
        const int parsed = ParseRecord(buffer.data() + begin, static_cast<size_t>(std::min<uint64_t>(end - begin, remaining)),
                                       record, used);
        result.field_end = offset + used;
        if (parsed < 0) {
            result.end = WalkEnd::BadKind;
            return result;
        }
        if (parsed == 0) {
            result.end = WalkEnd::TornTail;
            return result;
        }
        if (callback != nullptr) {
            (*callback)(record.op, record.node, record.parent, record.flags, record.change_bits, record.modified,
                        record.size, record.name, record.file_reference, record.journal_id, record.next_usn);
        }
        begin += used;
        offset += used;
        result.complete_end = offset;
    }
    return result;
}

bool FileSizeOf(HANDLE file, uint64_t& size) {
    LARGE_INTEGER value{};
    if (!GetFileSizeEx(file, &value) || value.QuadPart < 0) return false;
    size = static_cast<uint64_t>(value.QuadPart);
    return true;
}

void RecordRejectedRecord(uint64_t offset, uint64_t file_size) {
    diag::RecordEvent("index_wal_record_rejected", {{"offset", offset}, {"bytes", file_size}}, 0);
}

}  // namespace

DeltaLog::~DeltaLog() { Close(); }

bool DeltaLog::Open(const std::wstring& path, uint64_t base_built) {
    Close();
    path_ = path;
    base_built_ = base_built;
    if (path.empty()) return false;
    file_.Reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) return false;
    uint64_t size = 0;
    if (!FileSizeOf(file_.Get(), size)) {
        file_.Reset();
        return false;
    }
    if (size == 0) {
        const DeltaLogHeader header{.base_built = base_built};
        DWORD written = 0;
        if (!WriteFile(file_.Get(), &header, sizeof(header), &written, nullptr) || written != sizeof(header) ||
            !FlushFileBuffers(file_.Get())) {
            CutFileAt(file_.Get(), 0);
            file_.Reset();
            return false;
        }
        end_position_ = kDeltaLogHeaderBytes;
        return true;
    }

    DeltaLogHeader header{};
    DWORD read = 0;
    if (!ReadAt(file_.Get(), 0, &header, sizeof(header), read) || read != sizeof(header) ||
        !HeaderMatches(header, base_built)) {
        file_.Reset();
        return false;
    }
    // A crash during a flush can leave a part of a record at the end; what is appended must follow
    // the last complete one, or the log would never replay again. A record that cannot be read at
    // all means the file is not a log to continue.
    WalkResult walk;
    try {
        walk = WalkRecords(file_.Get(), size, nullptr);
    } catch (const std::bad_alloc&) {
        file_.Reset();
        return false;
    }
    if (walk.end == WalkEnd::BadKind || walk.end == WalkEnd::ReadFailed) {
        file_.Reset();
        return false;
    }
    if (walk.end == WalkEnd::TornTail && (!CutFileAt(file_.Get(), walk.complete_end) || !FlushFileBuffers(file_.Get()))) {
        file_.Reset();
        return false;
    }
    end_position_ = walk.complete_end;
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(end_position_);
    SetFilePointerEx(file_.Get(), position, nullptr, FILE_BEGIN);
    return true;
}

template <typename T>
void DeltaLog::Put(T value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    pending_.insert(pending_.end(), bytes, bytes + sizeof(T));
}

void DeltaLog::PutName(std::wstring_view name) {
    const size_t length = std::min<size_t>(name.size(), kDeltaMaxNameUnits);
    Put(static_cast<uint16_t>(length));
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    pending_.insert(pending_.end(), bytes, bytes + length * sizeof(wchar_t));
}

namespace {

// Takes the pending bytes back to where a record began unless the record was completed, so that
// running out of memory part way never leaves half a record for a flush to write: every record
// after it would be read wrongly.
class PendingRecordScope {
public:
    explicit PendingRecordScope(std::vector<uint8_t>& pending) noexcept : pending_(pending), start_(pending.size()) {}
    ~PendingRecordScope() {
        if (!done_) pending_.resize(start_);
    }
    PendingRecordScope(const PendingRecordScope&) = delete;
    PendingRecordScope& operator=(const PendingRecordScope&) = delete;

    void Done() noexcept { done_ = true; }

private:
    std::vector<uint8_t>& pending_;
    size_t start_;
    bool done_ = false;
};

}  // namespace

void DeltaLog::AppendAdd(int32_t node, int32_t parent, uint8_t flags, uint32_t modified, uint64_t size,
                         std::wstring_view name, uint64_t file_reference) {
    PendingRecordScope record(pending_);
    Put(static_cast<uint8_t>(DeltaOp::Add));
    Put(node);
    Put(parent);
    Put(flags);
    Put(modified);
    Put(size);
    PutName(name);
    Put(file_reference);
    record.Done();
}

void DeltaLog::AppendChange(int32_t node, uint8_t change_bits, int32_t parent, uint8_t flags, uint32_t modified,
                            uint64_t size, std::wstring_view name) {
    PendingRecordScope record(pending_);
    Put(static_cast<uint8_t>(DeltaOp::Change));
    Put(node);
    Put(change_bits);
    if ((change_bits & DeltaChange::ParentAndFlags) != 0) {
        Put(parent);
        Put(flags);
    }
    if ((change_bits & DeltaChange::Details) != 0) {
        Put(modified);
        Put(size);
    }
    if ((change_bits & DeltaChange::Name) != 0) PutName(name);
    record.Done();
}

void DeltaLog::AppendRemove(int32_t node) {
    PendingRecordScope record(pending_);
    Put(static_cast<uint8_t>(DeltaOp::Remove));
    Put(node);
    record.Done();
}

void DeltaLog::AppendJournal(uint64_t journal_id, int64_t next_usn) {
    PendingRecordScope record(pending_);
    Put(static_cast<uint8_t>(DeltaOp::Journal));
    Put(journal_id);
    Put(next_usn);
    record.Done();
}

bool DeltaLog::WritePending() {
    const HANDLE file = file_.Get();
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(end_position_);
    bool written = SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != FALSE;
    for (size_t done = 0; written && done < pending_.size();) {
        const auto chunk = static_cast<DWORD>(std::min(kFlushChunkBytes, pending_.size() - done));
        DWORD wrote = 0;
        written = write_chunk_(file, pending_.data() + done, chunk, &wrote, nullptr) && wrote != 0;
        done += wrote;
    }
    if (written) written = SetEndOfFile(file) && FlushFileBuffers(file);
    if (!written) {
        // Half a batch on disk would be replayed as a torn record or worse; the whole batch is
        // written again from the old end next time.
        CutFileAt(file, end_position_);
        return false;
    }
    end_position_ += pending_.size();
    pending_.clear();
    return true;
}

bool DeltaLog::Flush() {
    if (pending_.empty()) return true;
    if (!file_) return false;
    return WritePending();
}

void DeltaLog::Close() {
    if (file_ && !pending_.empty()) WritePending();
    file_.Reset();
    pending_.clear();
    pending_.shrink_to_fit();
    end_position_ = 0;
    path_.clear();
}

bool ReplayDeltaLog(const std::wstring& path, uint64_t expected_built, const DeltaRecordCallback& callback,
                    uint64_t* complete_end) {
    if (complete_end != nullptr) *complete_end = 0;
    if (path.empty() || !callback) return true;
    const common::UniqueHandle<common::FileHandleTraits> file(CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
        nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
        diag::RecordEvent("index_wal_open_failed", {{"error", error}}, 0);
        return false;
    }
    // A short file leaves the header's missing bytes zero.
    uint8_t raw[kDeltaLogHeaderBytes] = {};
    DWORD read = 0;
    ReadAt(file.Get(), 0, raw, sizeof(raw), read);
    DeltaLogHeader header;
    std::memcpy(&header, raw, sizeof(header));
    // A short file is refused even where its zeroed bytes would happen to match the stamp.
    if (read < sizeof(raw) || !HeaderMatches(header, expected_built)) {
        diag::RecordEvent("index_wal_header_rejected",
                          {{"version", header.version},
                           {"expected_version", kDeltaLogVersion},
                           {"base_built", header.base_built},
                           {"expected_built", expected_built}},
                          0);
        return false;
    }
    uint64_t size = 0;
    if (!FileSizeOf(file.Get(), size)) {
        RecordRejectedRecord(kDeltaLogHeaderBytes, 0);
        return false;
    }
    // An allocation failure here takes the same way out as a bad record: the log is not replayed.
    WalkResult walk;
    try {
        walk = WalkRecords(file.Get(), size, &callback);
    } catch (const std::bad_alloc&) {
        RecordRejectedRecord(kDeltaLogHeaderBytes, size);
        return false;
    }
    if (complete_end != nullptr) *complete_end = walk.complete_end;
    if (walk.end == WalkEnd::BadKind || walk.end == WalkEnd::ReadFailed) {
        RecordRejectedRecord(walk.field_end, size);
        return false;
    }
    // A record cut off at the end is what a crash during a flush leaves: the changes before it are
    // good, and the log's next opening cuts the rest away.
    return true;
}

std::wstring DeltaLogPath(wchar_t drive_letter) {
    const std::wstring directory = EnsureIndexDirectory();
    if (directory.empty()) return {};
    wchar_t name[40] = {};
    if (drive_letter != 0) {
        std::swprintf(name, std::size(name), L"quorl-index-%c.dlt", static_cast<wchar_t>(std::towupper(drive_letter)));
    } else {
        std::wcscpy(name, L"quorl-index.dlt");
    }
    return directory + L"\\" + name;
}

}  // namespace quorl::index
