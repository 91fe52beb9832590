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
// The reader's buffer to begin with. It is kept small enough for the heap to serve it from memory
// it holds (larger blocks come fresh from the system, and touching their pages is what a read
// through them would cost), and it grows only for a record longer than itself.
constexpr size_t kReadBufferBytes = 64 * 1024;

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
    // The name is copied out because records are packed: in the file it may start at an odd
    // offset, where a view of UTF-16 units must not point.
    bool TakeName(std::wstring& scratch, std::wstring_view& out) {
        uint16_t length = 0;
        if (!Take(length)) return false;
        const size_t bytes = size_t{length} * sizeof(wchar_t);
        if (available_ - used_ < bytes) return false;
        if (scratch.size() < length) scratch.resize(length);
        std::memcpy(scratch.data(), data_ + used_, bytes);
        out = std::wstring_view(scratch.data(), length);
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
// unknown kind. `used` is the end of the last field read completely. A name goes to `scratch`.
int ParseRecord(const uint8_t* data, size_t available, DeltaRecord& record, size_t& used, std::wstring& scratch) {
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
    record.name = {};
    record.file_reference = 0;
    record.journal_id = 0;
    record.next_usn = 0;
    switch (kind) {
    case 1:
        record.op = DeltaOp::Add;
        if (!cursor.Take(record.node) || !cursor.Take(record.parent) || !cursor.Take(record.flags) ||
            !cursor.Take(record.modified) || !cursor.Take(record.size) || !cursor.TakeName(scratch, record.name) ||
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
        if ((record.change_bits & DeltaChange::Name) != 0 && !cursor.TakeName(scratch, record.name)) return finish(0);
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

bool FileSizeOf(HANDLE file, uint64_t& size) {
    LARGE_INTEGER value{};
    if (!GetFileSizeEx(file, &value) || value.QuadPart < 0) return false;
    size = static_cast<uint64_t>(value.QuadPart);
    return true;
}

}  // namespace

DeltaRecordReader::DeltaRecordReader(HANDLE file, uint64_t file_size)
    : file_(file), file_size_(file_size), buffer_offset_(kDeltaLogHeaderBytes),
      complete_end_(kDeltaLogHeaderBytes), field_end_(kDeltaLogHeaderBytes) {
    const uint64_t records = file_size > kDeltaLogHeaderBytes ? file_size - kDeltaLogHeaderBytes : 0;
    buffer_.resize(static_cast<size_t>(std::min<uint64_t>(kReadBufferBytes, records)));
}

bool DeltaRecordReader::Next(DeltaRecord& record) {
    if (stop_ != DeltaReadStop::None) return false;
    const uint64_t offset = buffer_offset_ + begin_;
    if (offset >= file_size_) {
        stop_ = DeltaReadStop::End;
        return false;
    }
    const uint64_t remaining = file_size_ - offset;
    for (;;) {
        const auto available = static_cast<size_t>(std::min<uint64_t>(end_ - begin_, remaining));
        size_t used = 0;
        const int parsed = ParseRecord(buffer_.data() + begin_, available, record, used, name_);
        field_end_ = offset + used;
        if (parsed > 0) {
            begin_ += used;
            complete_end_ = field_end_;
            return true;
        }
        if (parsed < 0) {
            stop_ = DeltaReadStop::BadKind;
            return false;
        }
        if (available == remaining) {
            stop_ = DeltaReadStop::TornTail;
            return false;
        }
        if (!Refill()) {
            stop_ = DeltaReadStop::ReadFailed;
            return false;
        }
    }
}

// Keeps the unread bytes, moved to the front, and reads more after them; a buffer that holds
// nothing but the unfinished record doubles first.
bool DeltaRecordReader::Refill() {
    const size_t kept = end_ - begin_;
    std::memmove(buffer_.data(), buffer_.data() + begin_, kept);
    buffer_offset_ += begin_;
    begin_ = 0;
    end_ = kept;
    const uint64_t unread = file_size_ - (buffer_offset_ + end_);
    if (end_ == buffer_.size()) {
        buffer_.resize(static_cast<size_t>(std::min<uint64_t>(buffer_.size() * 2, end_ + unread)));
    }
    const auto room = static_cast<DWORD>(std::min<uint64_t>(buffer_.size() - end_, unread));
    DWORD read = 0;
    if (!ReadAt(file_, buffer_offset_ + end_, buffer_.data() + end_, room, read) || read == 0) return false;
    end_ += read;
    return true;
}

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
    DeltaReadStop stop = DeltaReadStop::None;
    uint64_t complete_end = kDeltaLogHeaderBytes;
    try {
        DeltaRecordReader reader(file_.Get(), size);
        DeltaRecord record;
        while (reader.Next(record)) {
            // Only where the records end matters here.
        }
        stop = reader.Stop();
        complete_end = reader.CompleteEnd();
    } catch (const std::bad_alloc&) {
        file_.Reset();
        return false;
    }
    if (stop == DeltaReadStop::BadKind || stop == DeltaReadStop::ReadFailed) {
        file_.Reset();
        return false;
    }
    if (stop == DeltaReadStop::TornTail && (!CutFileAt(file_.Get(), complete_end) || !FlushFileBuffers(file_.Get()))) {
        file_.Reset();
        return false;
    }
    end_position_ = complete_end;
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

bool OpenDeltaLogForReplay(const std::wstring& path, uint64_t expected_built,
                           common::UniqueHandle<common::FileHandleTraits>& file, uint64_t& file_size) {
    file.Reset();
    file_size = 0;
    if (path.empty()) return true;
    file.Reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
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
        file.Reset();
        return false;
    }
    if (!FileSizeOf(file.Get(), file_size)) {
        RecordDeltaRecordRejected(kDeltaLogHeaderBytes, 0);
        file.Reset();
        return false;
    }
    return true;
}

void RecordDeltaRecordRejected(uint64_t offset, uint64_t file_size) noexcept {
    diag::RecordEvent("index_wal_record_rejected", {{"offset", offset}, {"bytes", file_size}}, 0);
}

bool ReplayDeltaLog(const std::wstring& path, uint64_t expected_built, const DeltaRecordCallback& callback,
                    uint64_t* complete_end) {
    if (!callback) {
        if (complete_end != nullptr) *complete_end = 0;
        return true;
    }
    return ForEachDeltaRecord(
        path, expected_built,
        [&callback](const DeltaRecord& record) {
            callback(record.op, record.node, record.parent, record.flags, record.change_bits, record.modified,
                     record.size, record.name, record.file_reference, record.journal_id, record.next_usn);
        },
        complete_end);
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
