// Folder listing through ntdll's NtQueryDirectoryFile: one call returns a whole 64 KiB batch of
// records, and the asynchronous handle lets a wait on a slow network be cancelled.

#include <windows.h>
#include <winternl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/unique_handle.h"
#include "fs/enumerate.h"
#include "fs/enumerate_internal.h"

namespace quorl::fs {

namespace {

using NtCreateFileFn = NTSTATUS(NTAPI*)(PHANDLE file, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes,
                                        PIO_STATUS_BLOCK status, PLARGE_INTEGER allocation, ULONG file_attributes,
                                        ULONG share, ULONG disposition, ULONG options, PVOID ea, ULONG ea_length);
using NtQueryDirectoryFileFn = NTSTATUS(NTAPI*)(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc, PVOID apc_context,
                                                PIO_STATUS_BLOCK status, PVOID buffer, ULONG length,
                                                ULONG information_class, BOOLEAN single_entry, PUNICODE_STRING mask,
                                                BOOLEAN restart_scan);

// The query has been accepted but is still running; its real outcome arrives later in the status
// block.
constexpr NTSTATUS kStatusPending = 0x00000103;
constexpr NTSTATUS kStatusNoMoreFiles = static_cast<NTSTATUS>(0x80000006);
constexpr NTSTATUS kStatusNameTooLong = static_cast<NTSTATUS>(0xC0000106);
constexpr ACCESS_MASK kListAccess = SYNCHRONIZE | FILE_LIST_DIRECTORY;
constexpr ULONG kFileOpen = 1;
constexpr ULONG kFileDirectoryFile = 1;
constexpr ULONG kObjCaseInsensitive = 0x40;
constexpr ULONG kFileFullDirectoryInformation = 2;
// A pending wait looks at the cancel flag once per slice, so a cancel is noticed after about 25
// ms.
constexpr DWORD kWaitSliceMs = 25;

// FileFullDirectoryInformation as read here; offsets in bytes.
constexpr size_t kRecordHeader = 68;
constexpr size_t kNextOffsetAt = 0;
constexpr size_t kCreationAt = 8;
constexpr size_t kLastAccessAt = 16;
constexpr size_t kLastWriteAt = 24;
constexpr size_t kEndOfFileAt = 40;
constexpr size_t kAttributesAt = 56;
constexpr size_t kNameLengthAt = 60;
constexpr size_t kEaSizeAt = 64;  // holds the reparse tag of a reparse point

// Either both pointers are set or error is; NativeFunctions hands the table out only in the first
// case.
struct NtFunctions {
    NtCreateFileFn create = nullptr;
    NtQueryDirectoryFileFn query = nullptr;
    const char* error = nullptr;
};

template <typename Fn>
Fn ResolveExport(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Looks both exports up on the first call and returns the same table afterwards. A failed lookup
// is stored too, so every later call throws again.
const NtFunctions& NativeFunctions() {
    // A function-local static is initialised once, and every other thread waits until it is.
    static const NtFunctions functions = [] {
        NtFunctions f;
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        if (!ntdll) {
            f.error = "ntdll.dll not loaded";
            return f;
        }
        f.create = ResolveExport<NtCreateFileFn>(ntdll, "NtCreateFile");
        f.query = ResolveExport<NtQueryDirectoryFileFn>(ntdll, "NtQueryDirectoryFile");
        if (!f.create || !f.query) f.error = "NtCreateFile / NtQueryDirectoryFile not found";
        return f;
    }();
    // Thrown out here and not in the initialiser: an exception there would leave the static
    // uninitialised, and the next call would repeat the lookup.
    if (functions.error) throw std::runtime_error(functions.error);
    return functions;
}

// Gives hex digits without the 0x, which the callers put in front. Going through uint32_t limits a
// negative status to eight digits: kStatusNameTooLong reads c0000106.
std::string StatusText(NTSTATUS status) {
    char text[16];
    std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(static_cast<uint32_t>(status)));
    return text;
}

// Copies the bytes instead of casting the pointer, so the offset need not be aligned for T. There
// is no range check: the caller must know that the record holds at least offset + sizeof(T) bytes.
template <typename T>
T NtDirectoryReadAt(const uint8_t* record, size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

FILETIME FileTimeAt(const uint8_t* record, size_t offset) {
    const uint64_t value = NtDirectoryReadAt<uint64_t>(record, offset);
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

bool IsDotName(const wchar_t* name, size_t length) {
    return (length == 1 && name[0] == L'.') || (length == 2 && name[0] == L'.' && name[1] == L'.');
}

// One batch buffer; the alignment suits every record field the system writes into it.
struct alignas(32) BatchBuffer {
    uint8_t bytes[internal::kNtBatchBytes];
};

}  // namespace

namespace internal {

std::wstring NativeDirectoryPath(const std::wstring& extended_path) {
    std::wstring native = extended_path;
    if (native.starts_with(L"\\\\?\\")) native.replace(0, 4, L"\\??\\");
    if (!native.empty() && native.back() == L'\\') native.pop_back();
    return native;
}

// Walks the chain of records in one batch and appends a row for each entry except . and .. to out.
// Lengths and offsets are checked against the remaining bytes before use, and a bad one throws;
// rows appended before that stay in out. An empty batch throws too, as not even one header fits.
void AppendNtDirectoryBatch(const uint8_t* data, size_t bytes, std::vector<DirEntry>& out) {
    if (bytes > kNtBatchBytes) throw std::runtime_error("Invalid NT directory buffer size");
    size_t position = 0;
    for (;;) {
        const size_t remaining = bytes - position;
        if (remaining < kRecordHeader) throw std::runtime_error("Invalid NT directory record");
        const uint8_t* record = data + position;
        const uint32_t next = NtDirectoryReadAt<uint32_t>(record, kNextOffsetAt);
        const uint32_t name_bytes = NtDirectoryReadAt<uint32_t>(record, kNameLengthAt);
        // Names are UTF-16, so an odd byte count is invalid. The next record must start behind
        // this one's name and leave room for a whole header: with a 10-byte name and 200 bytes
        // remaining, next may be 78 to 132. The subtraction cannot wrap because of the header
        // check above.
        if ((name_bytes & 1) != 0 || name_bytes > remaining - kRecordHeader ||
            (next != 0 && (next < kRecordHeader + name_bytes || next > remaining - kRecordHeader))) {
            throw std::runtime_error("Invalid NT directory record");
        }

        std::wstring name(name_bytes / sizeof(wchar_t), L'\0');
        std::memcpy(name.data(), record + kRecordHeader, name_bytes);
        if (!IsDotName(name.data(), name.size())) {
            DirEntry row;
            row.name = std::move(name);
            row.size = NtDirectoryReadAt<uint64_t>(record, kEndOfFileAt);
            row.modified = FileTimeAt(record, kLastWriteAt);
            row.created = FileTimeAt(record, kCreationAt);
            row.accessed = FileTimeAt(record, kLastAccessAt);
            ApplyAttributes(row, NtDirectoryReadAt<uint32_t>(record, kAttributesAt), NtDirectoryReadAt<uint32_t>(record, kEaSizeAt));
            out.push_back(std::move(row));
        }

        if (next == 0) return;
        position += next;
    }
}

// Blocks on the pending query's event and looks at the cancel flag between slices; with a null
// flag the wait cannot be cancelled. The caller then reads the final status from its own status
// block.
void WaitForPendingQuery(HANDLE file, HANDLE event, const std::atomic<bool>* cancel) {
    for (;;) {
        if (WaitForSingleObject(event, kWaitSliceMs) != WAIT_TIMEOUT) return;
        if (cancel && cancel->load()) {
            // The system still owns the buffer and status block until the cancelled request
            // completes, so the wait for it has no limit.
            CancelIoEx(file, nullptr);
            // If the query finished just before the cancel, the event is already signalled and
            // this returns at once.
            WaitForSingleObject(event, INFINITE);
            return;
        }
    }
}

}  // namespace internal

// Opens the folder, then fetches batch after batch until the system reports no more files. Rows
// are appended to out, which is not cleared, and those of earlier batches remain there when a
// later one throws.
void ListDirectoryNt(const std::wstring& extended_path, std::vector<DirEntry>& out, const std::atomic<bool>* cancel) {
    const NtFunctions& nt = NativeFunctions();

    std::wstring native = internal::NativeDirectoryPath(extended_path);
    // A counted string holds at most 65535 bytes including the room for its terminator.
    if (native.size() * sizeof(wchar_t) + sizeof(wchar_t) > 0xFFFF) {
        throw std::runtime_error("NtCreateFile failed, status=0x" + StatusText(kStatusNameTooLong));
    }
    UNICODE_STRING name;
    // The counted string borrows native's buffer, so native must stay alive and unchanged until
    // the open call returns. The check above keeps both casts lossless: 32766 characters give a
    // MaximumLength of 65534, and one more would need 65536.
    name.Buffer = native.data();
    name.Length = static_cast<USHORT>(native.size() * sizeof(wchar_t));
    name.MaximumLength = static_cast<USHORT>(name.Length + sizeof(wchar_t));

    OBJECT_ATTRIBUTES attributes{};
    attributes.Length = sizeof attributes;
    attributes.RootDirectory = nullptr;
    attributes.ObjectName = &name;
    attributes.Attributes = kObjCaseInsensitive;

    IO_STATUS_BLOCK open_status{};
    HANDLE raw_handle = nullptr;
    // No synchronous-I/O option: the handle stays asynchronous so that a pending query can be
    // waited on in slices and cancelled.
    const NTSTATUS opened =
        nt.create(&raw_handle, kListAccess, &attributes, &open_status, nullptr, FILE_ATTRIBUTE_NORMAL,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kFileOpen, kFileDirectoryFile, nullptr, 0);
    if (opened != 0) throw std::runtime_error("NtCreateFile failed, status=0x" + StatusText(opened));
    common::UniqueFile directory(raw_handle);

    auto buffer = std::make_unique<BatchBuffer>();
    // Auto-reset: the wait that sees one query complete also clears the event for the next.
    common::UniqueKernelHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!event) throw std::runtime_error("CreateEvent failed");

    // Only the first query starts the scan at the beginning; later ones go on where the previous
    // batch ended.
    bool restart = true;
    for (;;) {
        // Catches a cancel between batches, including one whose pending query still completed
        // normally.
        if (cancel && cancel->load()) throw EnumerationCancelled();
        IO_STATUS_BLOCK io{};
        NTSTATUS status = nt.query(directory.Get(), event.Get(), nullptr, nullptr, &io, buffer->bytes,
                                   static_cast<ULONG>(sizeof buffer->bytes), kFileFullDirectoryInformation, FALSE,
                                   nullptr, restart ? TRUE : FALSE);
        restart = false;
        if (status == kStatusPending) {
            internal::WaitForPendingQuery(directory.Get(), event.Get(), cancel);
            status = io.Status;
        }
        if (status == kStatusNoMoreFiles) return;
        // A query cancelled above ends here with the cancelled status; the caller knows from its
        // own token that it asked for that.
        if (status != 0) throw std::runtime_error("NtQueryDirectoryFile failed, status=0x" + StatusText(status));
        internal::AppendNtDirectoryBatch(buffer->bytes, io.Information, out);
    }
}

}  // namespace quorl::fs
