// A child process for the crash capture tests: it initializes crash capture over the data folder
// given on its command line and then fails in the way its first argument asks. The parent reads
// the exit code and the files left in the data folder.
//
//   quorl_crash_child [--full-dump] <mode> <data folder> [more]
//
// Its minidumps leave out the module list unless "--full-dump" is given: Wine's dbghelp reads the
// unwind data of every function of every loaded module for that list, one read through the wine
// server at a time, which takes seconds per dump. The end-to-end test asks for the full dump.
//
// Exit codes of the checks made here are 100 and up, so they cannot be confused with the exit
// codes of the captures themselves (3, or an exception code).

#include <windows.h>
#include <dbghelp.h>
#include <shellapi.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "core/crash_capture.h"
#include "core/runtime_log.h"

namespace {

// The thread on which any allocation through operator new ends the process with
// kAllocatedInCapture; 0 for none. A capture runs inside exception filters, where the heap may be
// unusable, so every capture of this program is made with the trap set on the capturing thread:
// a capture that allocates is seen by its exit code instead of its own.
std::atomic<DWORD> g_no_allocation_thread{0};
constexpr int kAllocatedInCapture = 114;

}  // namespace

void* operator new(std::size_t size) {
    if (g_no_allocation_thread.load(std::memory_order_relaxed) == GetCurrentThreadId()) {
        TerminateProcess(GetCurrentProcess(), kAllocatedInCapture);
    }
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

// Sets the allocation trap on the calling thread for its lifetime.
class NoAllocations {
public:
    NoAllocations() { g_no_allocation_thread = GetCurrentThreadId(); }
    ~NoAllocations() { g_no_allocation_thread = 0; }
    NoAllocations(const NoAllocations&) = delete;
    NoAllocations& operator=(const NoAllocations&) = delete;
};

using quorl::crash::CrashOptions;
using quorl::crash::ProcessKind;

constexpr int kOk = 0;
constexpr int kCrashLoop = 1;
constexpr int kBadArguments = 100;
constexpr int kInitializeFailed = 101;
constexpr int kInitializeSucceeded = 102;
constexpr int kFilterMissing = 103;
constexpr int kFilterReplaced = 104;
constexpr int kTerminateHandlerMissing = 105;
constexpr int kTerminateHandlerReplaced = 106;
constexpr int kSecondInitializeFailed = 107;
constexpr int kFilterInstalledAfterFailure = 108;
constexpr int kLogStartedAfterFailure = 109;
constexpr int kTerminateHandlerInstalledAfterFailure = 113;
constexpr int kRetentionDidNotRun = 110;
constexpr int kFixtureFailed = 111;
constexpr int kCrashReturned = 112;

constexpr DWORD kRecoverableCode = 0xE0000123;

struct ChangeNotificationTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Type h) noexcept { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void Close(Type h) noexcept { FindCloseChangeNotification(h); }
};
using UniqueChangeNotification = quorl::common::UniqueHandle<ChangeNotificationTraits>;

std::vector<std::wstring> Arguments() {
    int count = 0;
    LPWSTR* raw = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> arguments;
    if (raw == nullptr) return arguments;
    for (int i = 0; i < count; ++i) arguments.emplace_back(raw[i]);
    LocalFree(raw);
    return arguments;
}

bool InitializeFor(const std::wstring& data_root, ProcessKind kind = ProcessKind::Test) {
    CrashOptions options;
    options.kind = kind;
    options.data_root = data_root;
    return quorl::crash::Initialize(options);
}

LONG WINAPI MarkerFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

void MarkerTerminate() { ExitProcess(kTerminateHandlerReplaced); }

bool OwnFilterInstalled() {
    LPTOP_LEVEL_EXCEPTION_FILTER current = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(current);
    return current == &quorl::crash::UnhandledExceptionFilter;
}

// Faults of the shell host's context-menu handlers are caught by its own exception filter,
// which writes a recoverable capture and carries on. A vectored handler stands in for that
// filter here.
LONG WINAPI RecoverFromRaisedFault(EXCEPTION_POINTERS* pointers) {
    if (pointers->ExceptionRecord->ExceptionCode != kRecoverableCode) return EXCEPTION_CONTINUE_SEARCH;
    quorl::crash::CaptureRecoverable(pointers, "shell-context-menu");
    return EXCEPTION_CONTINUE_EXECUTION;
}

// Writes through an address the compiler cannot see to be invalid, so a real access violation
// happens instead of a trap instruction.
volatile uintptr_t g_bad_address = 16;

[[gnu::noinline]] void WriteToBadAddress() { *reinterpret_cast<volatile int*>(g_bad_address) = 1; }

// The exception is made before the allocation trap is set; throwing a copy allocates nothing.
[[noreturn, gnu::noinline]] void ThrowUncaught(const std::runtime_error& error) { throw error; }

// Whether the capture under way should pass exception information to the minidump writer.
bool g_expect_exception_info = false;

BOOL CALLBACK LeaveOutModules(PVOID, const PMINIDUMP_CALLBACK_INPUT input, PMINIDUMP_CALLBACK_OUTPUT) {
    return input->CallbackType != ModuleCallback && input->CallbackType != IncludeModuleCallback;
}

// The system's writer with the module list left out. The arguments of the capture's call are
// checked first; a call that differs from the expected one writes nothing and fails, which the
// parent sees as a capture without a dump.
BOOL WINAPI SmallMinidump(HANDLE process, DWORD process_id, HANDLE file, MINIDUMP_TYPE type,
                          PMINIDUMP_EXCEPTION_INFORMATION exception, PMINIDUMP_USER_STREAM_INFORMATION user_streams,
                          PMINIDUMP_CALLBACK_INFORMATION callback) {
    const bool exception_as_expected =
        g_expect_exception_info
            ? exception != nullptr && exception->ThreadId == GetCurrentThreadId() && exception->ClientPointers == FALSE &&
                  exception->ExceptionPointers != nullptr && exception->ExceptionPointers->ExceptionRecord != nullptr
            : exception == nullptr;
    const bool expected = process == GetCurrentProcess() && process_id == GetCurrentProcessId() &&
                          GetFileType(file) == FILE_TYPE_DISK &&
                          type == (MiniDumpWithThreadInfo | MiniDumpWithUnloadedModules) && exception_as_expected &&
                          user_streams == nullptr && callback == nullptr;
    if (!expected) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MINIDUMP_CALLBACK_INFORMATION without_modules = {&LeaveOutModules, nullptr};
    return MiniDumpWriteDump(process, process_id, file, type, exception, nullptr, &without_modules);
}

BOOL WINAPI FailingMinidump(HANDLE, DWORD, HANDLE file, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                            PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION) {
    // A writer that fails half-way leaves a partial file behind.
    DWORD written = 0;
    WriteFile(file, "MDMP", 4, &written, nullptr);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

// Old, complete captures of another process that retention should remove.
bool WriteOldCaptures(const std::wstring& crash_folder, int count) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    for (int i = 0; i < count; ++i) {
        std::wstring path = crash_folder + L"\\20200101T0000" + std::to_wstring(10 + i) + L".000Z-test-old-1-1-1.json";
        quorl::common::UniqueFile file(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        ULARGE_INTEGER time;
        time.LowPart = now.dwLowDateTime;
        time.HighPart = now.dwHighDateTime;
        time.QuadPart -= static_cast<ULONGLONG>(1000 + i) * 10000000ull;
        FILETIME old = {time.LowPart, time.HighPart};
        DWORD written = 0;
        if (!WriteFile(file.Get(), "{}", 2, &written, nullptr)) return false;
        if (!SetFileTime(file.Get(), nullptr, nullptr, &old)) return false;
    }
    return true;
}

int CountJsonFiles(const std::wstring& crash_folder) {
    WIN32_FIND_DATAW data;
    quorl::common::UniqueFind find(FindFirstFileW((crash_folder + L"\\*.json").c_str(), &data));
    if (!find) return 0;
    int count = 0;
    do ++count;
    while (FindNextFileW(find.Get(), &data));
    return count;
}

int Run() {
    std::vector<std::wstring> args = Arguments();
    const bool full_dump = args.size() > 1 && args[1] == L"--full-dump";
    if (full_dump) args.erase(args.begin() + 1);
    if (args.size() < 3) return kBadArguments;
    const std::wstring& mode = args[1];
    const std::wstring& root = args[2];

    // "init <root> <kind>": reports whether a crash loop was detected.
    if (mode == L"init") {
        if (args.size() < 4) return kBadArguments;
        auto kind = static_cast<ProcessKind>(std::stoi(args[3]));
        if (!InitializeFor(root, kind)) return kInitializeFailed;
        return quorl::crash::CrashLoopDetected() ? kCrashLoop : kOk;
    }
    // "init-twice <root>": a second call changes nothing that the process set in between.
    if (mode == L"init-twice") {
        if (!InitializeFor(root)) return kInitializeFailed;
        if (!OwnFilterInstalled()) return kFilterMissing;
        if (std::get_terminate() != &quorl::crash::TerminateHandler) return kTerminateHandlerMissing;
        SetUnhandledExceptionFilter(&MarkerFilter);
        std::set_terminate(&MarkerTerminate);
        if (!InitializeFor(root)) return kSecondInitializeFailed;
        if (SetUnhandledExceptionFilter(nullptr) != &MarkerFilter) return kFilterReplaced;
        if (std::get_terminate() != &MarkerTerminate) return kTerminateHandlerReplaced;
        return kOk;
    }
    // "init-fail <bad root> [good root]": nothing is installed after a failure, a capture
    // attempt writes nothing, and a later call with a usable folder succeeds.
    if (mode == L"init-fail") {
        if (InitializeFor(root)) return kInitializeSucceeded;
        if (OwnFilterInstalled()) return kFilterInstalledAfterFailure;
        if (std::get_terminate() == &quorl::crash::TerminateHandler) return kTerminateHandlerInstalledAfterFailure;
        if (quorl::diag::RuntimeLogStatus().enabled) return kLogStartedAfterFailure;
        quorl::crash::CaptureFatal(nullptr, "after-failure");
        if (args.size() >= 4 && !InitializeFor(args[3])) return kSecondInitializeFailed;
        return kOk;
    }

    if (!InitializeFor(root)) return kInitializeFailed;
    const std::wstring crash_folder = root + L"\\Diagnostics\\Crashes";
    if (!full_dump) quorl::crash::SetMinidumpWriterForTesting(&SmallMinidump);

    // "av <root>": an access violation that nobody handles.
    if (mode == L"av") {
        quorl::crash::RecordBreadcrumb(quorl::crash::kBreadcrumbWindowMessage, WM_PAINT, 0);
        quorl::crash::RecordBreadcrumb(quorl::crash::kBreadcrumbWindowMessage, WM_TIMER, 0);
        g_expect_exception_info = true;
        NoAllocations trap;
        WriteToBadAddress();
        return kCrashReturned;
    }
    // "terminate <root>": std::terminate called directly.
    if (mode == L"terminate") {
        g_expect_exception_info = true;
        NoAllocations trap;
        std::terminate();
    }
    // "throw <root>": a C++ exception that nobody catches.
    if (mode == L"throw") {
        const std::runtime_error error("nobody catches this");
        g_expect_exception_info = true;
        NoAllocations trap;
        ThrowUncaught(error);
    }
    // "fatal-twice <root>": two fatal captures without exception pointers or context.
    if (mode == L"fatal-twice") {
        NoAllocations trap;
        quorl::crash::CaptureFatal(nullptr, nullptr);
        quorl::crash::CaptureFatal(nullptr, "second");
        return kOk;
    }
    // "no-dump <root>": the minidump fails, so the text line stands in for it.
    if (mode == L"no-dump") {
        quorl::crash::SetMinidumpWriterForTesting(&FailingMinidump);
        NoAllocations trap;
        quorl::crash::CaptureFatal(nullptr, nullptr);
        return kOk;
    }
    // "recoverable <root>": two faults that the process survives.
    if (mode == L"recoverable") {
        PVOID handler = AddVectoredExceptionHandler(1, &RecoverFromRaisedFault);
        g_expect_exception_info = true;
        {
            NoAllocations trap;
            RaiseException(kRecoverableCode, 0, 0, nullptr);
            RaiseException(kRecoverableCode, 0, 0, nullptr);
        }
        RemoveVectoredExceptionHandler(handler);
        return kOk;
    }
    // "breadcrumbs <root> <count>": a capture after count breadcrumbs of window messages.
    if (mode == L"breadcrumbs") {
        if (args.size() < 4) return kBadArguments;
        int count = std::stoi(args[3]);
        for (int i = 1; i <= count; ++i) {
            quorl::crash::RecordBreadcrumb(quorl::crash::kBreadcrumbWindowMessage, static_cast<uint32_t>(0x100 + i), -i);
        }
        NoAllocations trap;
        quorl::crash::CaptureFatal(nullptr, "wndproc");
        return kOk;
    }
    // "maintenance <root>": captures that appear after the start are pruned by the thread.
    if (mode == L"maintenance") {
        // Watched from before the captures appear, so that no deletion can go unnoticed.
        UniqueChangeNotification changes(
            FindFirstChangeNotificationW(crash_folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME));
        if (!changes) return kFixtureFailed;
        if (!WriteOldCaptures(crash_folder, 14)) return kFixtureFailed;
        const ULONGLONG deadline = GetTickCount64() + 30000;
        for (;;) {
            if (CountJsonFiles(crash_folder) <= static_cast<int>(quorl::crash::kMaxKeptCaptures)) return kOk;
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return kRetentionDidNotRun;
            if (WaitForSingleObject(changes.Get(), static_cast<DWORD>(deadline - now)) == WAIT_FAILED ||
                !FindNextChangeNotification(changes.Get())) {
                return kFixtureFailed;
            }
        }
    }
    return kBadArguments;
}

}  // namespace

int main() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // Returning at once, while the runtime log's writer may still be starting, must not hang the
    // exit: the parent bounds its wait and fails the test when it does.
    int code = Run();
    return code;
}
