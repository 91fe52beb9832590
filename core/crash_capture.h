#pragma once

// Crash capture: the first fatal failure of a process is written as a minidump and a small JSON
// record (plus a one-line text record when no minidump could be written) into
// "<data folder>\Diagnostics\Crashes", all sharing one base name that sorts by UTC time. A
// maintenance thread keeps that folder small. Every deliverable calls Initialize once at the very
// start of its entry point; Initialize also starts the process's runtime event log.

#include <windows.h>
#include <dbghelp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/unique_handle.h"
#include "core/diag_path.h"

namespace quorl::crash {

// The role of a process. Its name labels the captures, the "role" of the JSON record and the
// runtime log's component.
enum class ProcessKind : uint8_t {
    App = 0,
    IndexService = 1,
    IndexHelper = 2,
    NetworkAgent = 3,
    ContentAgent = 4,
    Preview = 5,
    Shell = 6,
    Test = 7,
};

struct CrashOptions {
    ProcessKind kind = ProcessKind::App;
    // Without data_root the data folder is "%ProgramData%\Quorl" instead of "%LOCALAPPDATA%\Quorl".
    bool machine_wide = false;
    // The data folder to use; empty means the default one.
    std::wstring data_root;
};

// One slot of the breadcrumb ring. seq is 0 while the slot is being rewritten, so a reader
// trusts a slot only when its seq is the number it looks for.
struct Breadcrumb {
    uint64_t seq = 0;
    uint64_t tick = 0;
    uint32_t category = 0;  // 1: a window message handled by the main window procedure
    uint32_t action = 0;    // category 1: the message number
    int32_t result = 0;     // category 1: the exception code of the fault
};

inline constexpr uint32_t kBreadcrumbWindowMessage = 1;

// Exception code of the synthetic exception recorded when no exception pointers exist.
inline constexpr uint32_t kSyntheticExceptionCode = 0xE0000001;
// Exit code of a process ended by the terminate handler.
inline constexpr UINT kTerminateExitCode = 3;

inline constexpr size_t kMaxKeptCaptures = 10;
inline constexpr uint64_t kMaxCaptureBytes = 209715200;  // 200 MiB
// Three captures of the main program of this build within this window mean a crash loop.
inline constexpr uint64_t kCrashLoopWindow100ns = 6000000000ull;  // 600 s
inline constexpr size_t kCrashLoopCaptures = 3;

// Fixed buffers of the capture path, made before the first capture, so that a capture allocates
// nothing.
inline constexpr size_t kCaptureNameCapacity = 256;  // 255 characters and the terminating NUL
inline constexpr size_t kCrashRecordBufferBytes = 16384;
inline constexpr size_t kCrashLineBufferBytes = 1024;

// --- Entry points -------------------------------------------------------------------------------

// Prepares the crash folder, starts the runtime log, runs one retention pass, starts the
// maintenance thread, computes the crash-loop flag and installs the handlers. True when capture
// is installed (also when it already was); false, with nothing installed, when the data folder
// cannot be prepared. A failed call may be repeated.
bool Initialize(const CrashOptions& options);

// Writes one capture and returns EXCEPTION_EXECUTE_HANDLER, so that an exception filter can
// return its result. Only the first capture of a process is written, except that recoverable
// captures release the right to write again when they are done. Pointers and context may be
// null. Never throws and reports nothing.
int32_t WriteCrashReport(EXCEPTION_POINTERS* pointers, const char* context, bool recoverable) noexcept;
int32_t CaptureFatal(EXCEPTION_POINTERS* pointers, const char* context) noexcept;
int32_t CaptureRecoverable(EXCEPTION_POINTERS* pointers, const char* context) noexcept;

// The process's unhandled-exception filter: a capture with the context "unhandled".
LONG WINAPI UnhandledExceptionFilter(EXCEPTION_POINTERS* pointers);
// The process's terminate handler: a capture with the context "terminate", then exit code 3.
[[noreturn]] void TerminateHandler() noexcept;
// Writes a capture for a synthetic exception raised at the caller and ends the process with
// exit code 3.
[[noreturn]] void CaptureAndTerminate(const char* context) noexcept;

// Appends a breadcrumb to the process's ring; any thread may call it, also an exception filter.
void RecordBreadcrumb(uint32_t category, uint32_t action, int32_t result) noexcept;

// Whether the main program has crashed repeatedly just before this start; computed by Initialize.
bool CrashLoopDetected() noexcept;

const wchar_t* ProcessKindName(ProcessKind kind) noexcept;
// "%ProgramData%\Quorl" or "%LOCALAPPDATA%\Quorl"; empty when the shell folder is unknown.
std::wstring DefaultDataFolder(bool machine_wide);
// The build id with every character that is neither a letter, a digit, '-' nor '_' made '_'.
std::wstring SanitizedBuildId();

// The pieces of one capture, each writing one file in the crash folder of the process.
bool WriteMinidump(const wchar_t* name, EXCEPTION_POINTERS* pointers) noexcept;
void WriteCrashJson(const wchar_t* name, EXCEPTION_POINTERS* pointers, const char* context, bool recoverable,
                    bool dump_written) noexcept;
void WriteCrashLine(const wchar_t* name, uint32_t code, const void* address, const char* context) noexcept;

// Starts the maintenance thread for the crash folder of the process.
void StartMaintenance();
bool DetectCrashLoop();

// The maintenance of one crash folder: the state that its thread shares with the process.
struct Maintenance {
    std::wstring folder;
    common::UniqueKernelHandle wake;    // auto-reset: run retention at once
    common::UniqueKernelHandle stop;    // manual-reset: end the thread, abort a running pass
    common::UniqueKernelHandle thread;

    // One retention pass over the folder: the oldest captures go while more than ten remain or
    // they take more than 200 MiB; the newest is always kept. A set stop event (may be null)
    // ends the pass early.
    void ApplyRetention(HANDLE stop_event) const;
};

// --- Pieces of the capture, exposed so they can be checked on their own --------------------------

// The process's breadcrumbs: a counter and the newest 64 entries; breadcrumb n lives in slot
// (n - 1) mod 64. Writers take no lock; each slot's seq is cleared first and set last.
class BreadcrumbRing {
public:
    static constexpr size_t kSlots = 64;

    // Appends one breadcrumb and returns its sequence number (the first is 1).
    uint64_t Record(uint32_t category, uint32_t action, int32_t result, uint64_t tick) noexcept;
    // The sequence number of the newest breadcrumb, 0 before the first.
    uint64_t Newest() const noexcept;
    // Copies breadcrumb seq when its slot still holds it; false when it was overwritten or is
    // being rewritten.
    bool Read(uint64_t seq, Breadcrumb& out) const noexcept;

private:
    uint64_t counter_ = 0;  // accessed atomically
    Breadcrumb slots_[kSlots] = {};
};

// Formats the capture name "<utc>Z-<kind>-<build>-<pid>-<tid>-<counter>" into out. False (with
// out holding as much as fit) when the name would exceed 255 characters.
bool FormatCaptureName(const SYSTEMTIME& utc, ProcessKind kind, DWORD pid, DWORD tid, int32_t counter,
                       wchar_t (&out)[kCaptureNameCapacity]) noexcept;

// Everything the JSON record says besides the version constants and the breadcrumbs.
struct CrashRecordFields {
    const wchar_t* event_id = L"";
    SYSTEMTIME utc = {};
    ProcessKind kind = ProcessKind::App;
    DWORD pid = 0;
    DWORD tid = 0;
    uint32_t exception_code = 0;
    const void* exception_address = nullptr;
    const char* context = nullptr;  // null is written as "unknown"
    bool recoverable = false;
    bool dump_written = false;
    uint64_t uptime_ms = 0;
    uint32_t os_major = 0;
    uint32_t os_minor = 0;
    uint32_t os_build = 0;
};

// Formats the JSON record into the zeroed buffer and returns its length in bytes; 0 when the
// header could not be formatted (the file then stays empty). Breadcrumbs come oldest first.
size_t FormatCrashRecord(const CrashRecordFields& fields, const BreadcrumbRing& breadcrumbs,
                         char (&buffer)[kCrashRecordBufferBytes]) noexcept;

// Formats the one-line text record (CR LF included) into the zeroed buffer; returns the length,
// 0 or less when formatting failed.
int FormatCrashLine(const char* context, uint32_t code, const void* address, DWORD pid, DWORD tid,
                    char (&buffer)[kCrashLineBufferBytes]) noexcept;

// Whether the crash folder holds at least three JSON records of the main program of this build
// whose last-write time lies within the 600 s up to now. False when the folder cannot be listed.
bool CrashLoopInFolder(const std::wstring& crash_folder, const FILETIME& now);

// MiniDumpWriteDump, or a replacement that lets tests see how a failed minidump is handled.
// Null restores the real call. Never set by the programs.
using MinidumpWriter = BOOL(WINAPI*)(HANDLE process, DWORD process_id, HANDLE file, MINIDUMP_TYPE type,
                                     PMINIDUMP_EXCEPTION_INFORMATION exception,
                                     PMINIDUMP_USER_STREAM_INFORMATION user_streams,
                                     PMINIDUMP_CALLBACK_INFORMATION callback);
void SetMinidumpWriterForTesting(MinidumpWriter writer) noexcept;

}  // namespace quorl::crash
