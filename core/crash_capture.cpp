// The process-wide crash capture: initialization, the handlers, the capture itself and the
// maintenance thread.

#include "core/crash_capture.h"

#include <windows.h>
#include <dbghelp.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <exception>
#include <memory>
#include <string>

#include "core/runtime_log.h"

namespace quorl::crash {

namespace {

using common::UniqueFile;
using diag::JoinPath;

constexpr uint64_t kRuntimeLogSizeLimitBytes = 2097152;
constexpr uint32_t kRuntimeLogHealthIntervalMs = 60000;
constexpr DWORD kMaintenancePeriodMs = 1000;
constexpr MINIDUMP_TYPE kMinidumpType = static_cast<MINIDUMP_TYPE>(MiniDumpWithThreadInfo | MiniDumpWithUnloadedModules);

// One instance per process. Everything but the atomics is written by Initialize on the entry
// thread before initialized is set, and only read afterwards.
struct CrashState {
    std::atomic<bool> initialized{false};
    ProcessKind kind = ProcessKind::App;
    bool machine_wide = false;
    std::wstring data_root;
    std::wstring crash_folder;  // empty: capture is off
    uint64_t start_tick = 0;
    uint32_t os_major = 0;
    uint32_t os_minor = 0;
    uint32_t os_build = 0;
    bool crash_loop = false;
    std::atomic<int32_t> once{0};  // 1 while a capture is in progress or after a fatal one
    std::atomic<int32_t> capture_counter{0};
    BreadcrumbRing breadcrumbs;

    // The current maintenance object; pointer and owner are replaced together under the lock.
    // A capture only tries the lock, so it never waits inside an exception filter.
    SRWLOCK maintenance_lock = SRWLOCK_INIT;
    Maintenance* maintenance = nullptr;
    std::shared_ptr<Maintenance> maintenance_owner;

    std::atomic<MinidumpWriter> minidump_writer{nullptr};

    // Everything a capture writes into is made before the first capture, so that the capture
    // allocates nothing: it runs inside exception filters, where the heap may be corrupt or its
    // lock held by the thread that faulted, and after a stack overflow, with little stack left.
    // Captures never overlap (the once flag), so one set of buffers serves them all.
    //
    // The paths of a capture's files: the crash folder and its backslash are written once by
    // Initialize; each capture writes its name and a suffix after them.
    std::unique_ptr<wchar_t[]> path_buffer;
    size_t path_folder_length = 0;
    size_t path_capacity = 0;
    wchar_t capture_name[kCaptureNameCapacity] = {};
    char record_buffer[kCrashRecordBufferBytes] = {};
    char line_buffer[kCrashLineBufferBytes] = {};
};

constinit CrashState g_state;

struct ExceptionFacts {
    uint32_t code = kSyntheticExceptionCode;
    const void* address = nullptr;
};

ExceptionFacts FactsOf(const EXCEPTION_POINTERS* pointers) {
    ExceptionFacts facts;
    if (pointers != nullptr && pointers->ExceptionRecord != nullptr) {
        facts.code = pointers->ExceptionRecord->ExceptionCode;
        facts.address = pointers->ExceptionRecord->ExceptionAddress;
    }
    return facts;
}

// The longest suffix of a capture file, ".writing", and room to spare.
constexpr size_t kCaptureSuffixCapacity = 16;

// Prepares the path buffer for the crash folder: its text and a backslash, then room for a capture
// name and a suffix.
void PreparePathBuffer(CrashState& state) {
    const std::wstring folder = JoinPath(state.crash_folder, L"");
    state.path_capacity = folder.size() + kCaptureNameCapacity + kCaptureSuffixCapacity;
    state.path_buffer = std::make_unique<wchar_t[]>(state.path_capacity);
    std::wmemcpy(state.path_buffer.get(), folder.data(), folder.size());
    state.path_folder_length = folder.size();
}

// The path of a capture file, written into the preallocated buffer; null when there is none or the
// name does not fit. Each call overwrites the previous path.
const wchar_t* CapturePath(const wchar_t* name, const wchar_t* suffix) noexcept {
    CrashState& state = g_state;
    if (!state.path_buffer || name == nullptr || suffix == nullptr) return nullptr;
    const size_t name_length = std::wcslen(name);
    const size_t suffix_length = std::wcslen(suffix);
    const size_t length = state.path_folder_length + name_length + suffix_length;
    if (name_length >= kCaptureNameCapacity || suffix_length >= kCaptureSuffixCapacity ||
        length >= state.path_capacity) {
        return nullptr;
    }
    wchar_t* path = state.path_buffer.get();
    std::wmemcpy(path + state.path_folder_length, name, name_length);
    std::wmemcpy(path + state.path_folder_length + name_length, suffix, suffix_length);
    path[length] = L'\0';
    return path;
}

// The files of a capture are created new and stay readable while they are written.
UniqueFile CreateCaptureFile(const wchar_t* path) noexcept {
    if (path == nullptr) return UniqueFile();
    return UniqueFile(
        CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void ReadOsVersion(CrashState& state) {
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return;
    auto rtl_get_version =
        reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (rtl_get_version == nullptr) return;
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    static_assert(sizeof(OSVERSIONINFOW) == 276);
    if (rtl_get_version(&info) != 0) return;
    state.os_major = info.dwMajorVersion;
    state.os_minor = info.dwMinorVersion;
    state.os_build = info.dwBuildNumber;
}

DWORD WINAPI MaintenanceThread(void* parameter) {
    std::shared_ptr<Maintenance> maintenance;
    {
        std::unique_ptr<std::shared_ptr<Maintenance>> reference(static_cast<std::shared_ptr<Maintenance>*>(parameter));
        maintenance = std::move(*reference);
    }
    HANDLE events[2] = {maintenance->stop.Get(), maintenance->wake.Get()};
    for (;;) {
        DWORD result = WaitForMultipleObjects(2, events, FALSE, kMaintenancePeriodMs);
        if (result != WAIT_OBJECT_0 + 1 && result != WAIT_TIMEOUT) break;
        try {
            maintenance->ApplyRetention(maintenance->stop.Get());
        } catch (...) {
            // Out of memory while listing: the next pass tries again.
        }
    }
    return 0;
}

MinidumpWriter CurrentMinidumpWriter() {
    MinidumpWriter writer = g_state.minidump_writer.load(std::memory_order_acquire);
    return writer != nullptr ? writer : &MiniDumpWriteDump;
}

}  // namespace

bool Initialize(const CrashOptions& options) {
    CrashState& state = g_state;
    if (state.initialized.load(std::memory_order_acquire)) return true;
    state.kind = options.kind;
    state.machine_wide = options.machine_wide;
    state.data_root = options.data_root;

    std::wstring data_folder = options.data_root.empty() ? DefaultDataFolder(options.machine_wide) : options.data_root;
    state.crash_folder.clear();
    if (data_folder.empty()) return false;
    std::wstring diagnostics = JoinPath(data_folder, L"Diagnostics");
    std::wstring crashes = JoinPath(diagnostics, L"Crashes");
    if (!diag::EnsureDirectory(data_folder) || !diag::EnsureDirectory(diagnostics) ||
        !diag::EnsureDirectory(crashes)) {
        return false;
    }
    state.crash_folder = crashes;
    PreparePathBuffer(state);

    // Process-kind names are ASCII, so the low byte of each unit is the character.
    std::string component;
    for (const wchar_t* p = ProcessKindName(options.kind); *p != L'\0'; ++p) {
        component.push_back(static_cast<char>(*p & 0xFF));
    }
    diag::RuntimeLogOptions log_options;
    log_options.size_limit_bytes = kRuntimeLogSizeLimitBytes;
    log_options.health_interval_ms = kRuntimeLogHealthIntervalMs;
    // The log reports its own failures in its status; capture works without it.
    diag::StartRuntimeLog(data_folder, component, log_options);

    state.start_tick = GetTickCount64();
    ReadOsVersion(state);

    Maintenance first_pass;
    first_pass.folder = state.crash_folder;
    first_pass.ApplyRetention(nullptr);
    StartMaintenance();

    state.crash_loop = DetectCrashLoop();

    // Wine's MiniDumpWriteDump starts the symbol handler for the process it dumps, and with the
    // default options that reads the debug information of every module: seconds of work, and
    // much allocation, inside a crashing process. A minidump needs no symbols, so they are loaded
    // only when something asks for them (the hang watch sets the same option when it starts).
    // Windows writes dumps without the symbol handler and is not affected.
    SymSetOptions(SymGetOptions() | SYMOPT_DEFERRED_LOADS);

    // The filter before ours is not chained: the capture is the whole report of an unhandled
    // fault, and the process ends right after it.
    SetUnhandledExceptionFilter(&UnhandledExceptionFilter);
    std::set_terminate(&TerminateHandler);
    state.initialized.store(true, std::memory_order_release);
    return true;
}

int32_t WriteCrashReport(EXCEPTION_POINTERS* pointers, const char* context, bool recoverable) noexcept {
    CrashState& state = g_state;
    if (!state.initialized.load(std::memory_order_acquire) || state.crash_folder.empty()) {
        return EXCEPTION_EXECUTE_HANDLER;
    }
    int32_t idle = 0;
    if (!state.once.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) return EXCEPTION_EXECUTE_HANDLER;

    ExceptionFacts facts = FactsOf(pointers);
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    int32_t counter = state.capture_counter.fetch_add(1, std::memory_order_relaxed) + 1;
    DWORD tid = GetCurrentThreadId();
    DWORD pid = GetCurrentProcessId();
    const wchar_t* name = state.capture_name;
    FormatCaptureName(utc, state.kind, pid, tid, counter, state.capture_name);

    {
        // The marker tells retention in every process that this capture is not complete yet;
        // delete-on-close makes it vanish even when the process dies while writing. It is closed
        // at the end of this block, before the capture is released.
        const wchar_t* marker_path = CapturePath(name, L".writing");
        UniqueFile marker(marker_path == nullptr
                              ? INVALID_HANDLE_VALUE
                              : CreateFileW(marker_path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY, nullptr));
        if (!marker) {
            if (recoverable) state.once.store(0, std::memory_order_release);
            return EXCEPTION_EXECUTE_HANDLER;
        }
        bool dump_written = WriteMinidump(name, pointers);
        WriteCrashJson(name, pointers, context, recoverable, dump_written);
        if (!dump_written) WriteCrashLine(name, facts.code, facts.address, context);
    }

    if (recoverable) {
        state.once.store(0, std::memory_order_release);
        if (TryAcquireSRWLockShared(&state.maintenance_lock)) {
            if (state.maintenance != nullptr) SetEvent(state.maintenance->wake.Get());
            ReleaseSRWLockShared(&state.maintenance_lock);
        }
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

int32_t CaptureFatal(EXCEPTION_POINTERS* pointers, const char* context) noexcept {
    return WriteCrashReport(pointers, context, false);
}

int32_t CaptureRecoverable(EXCEPTION_POINTERS* pointers, const char* context) noexcept {
    return WriteCrashReport(pointers, context, true);
}

LONG WINAPI UnhandledExceptionFilter(EXCEPTION_POINTERS* pointers) {
    return WriteCrashReport(pointers, "unhandled", false);
}

void TerminateHandler() noexcept { CaptureAndTerminate("terminate"); }

__attribute__((noinline)) void CaptureAndTerminate(const char* context) noexcept {
    CONTEXT cpu = {};
    RtlCaptureContext(&cpu);
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = kSyntheticExceptionCode;
    record.ExceptionFlags = 0;
    record.ExceptionRecord = nullptr;
    record.ExceptionAddress = __builtin_return_address(0);
    record.NumberParameters = 0;
    EXCEPTION_POINTERS pointers = {&record, &cpu};
    WriteCrashReport(&pointers, context, false);
    TerminateProcess(GetCurrentProcess(), kTerminateExitCode);
    // Terminating the own process does not return; should it fail, end the process anyway.
    ExitProcess(kTerminateExitCode);
}

void RecordBreadcrumb(uint32_t category, uint32_t action, int32_t result) noexcept {
    g_state.breadcrumbs.Record(category, action, result, GetTickCount64());
}

bool CrashLoopDetected() noexcept { return g_state.crash_loop; }

bool WriteMinidump(const wchar_t* name, EXCEPTION_POINTERS* pointers) noexcept {
    UniqueFile file = CreateCaptureFile(CapturePath(name, L".dmp"));
    if (!file) return false;
    MINIDUMP_EXCEPTION_INFORMATION exception = {};
    exception.ThreadId = GetCurrentThreadId();
    exception.ExceptionPointers = pointers;
    exception.ClientPointers = FALSE;
    BOOL written = CurrentMinidumpWriter()(GetCurrentProcess(), GetCurrentProcessId(), file.Get(), kMinidumpType,
                                           pointers != nullptr ? &exception : nullptr, nullptr, nullptr);
    file.Reset();
    // A partial dump is worse than none: the text record stands in for it. The path is written
    // again because the buffer is shared by every file of the capture.
    if (!written) {
        if (const wchar_t* path = CapturePath(name, L".dmp")) DeleteFileW(path);
    }
    return written != FALSE;
}

void WriteCrashJson(const wchar_t* name, EXCEPTION_POINTERS* pointers, const char* context, bool recoverable,
                    bool dump_written) noexcept {
    CrashState& state = g_state;
    UniqueFile file = CreateCaptureFile(CapturePath(name, L".json"));
    if (!file) return;
    ExceptionFacts facts = FactsOf(pointers);
    CrashRecordFields fields;
    fields.event_id = name;
    GetSystemTime(&fields.utc);
    fields.kind = state.kind;
    fields.pid = GetCurrentProcessId();
    fields.tid = GetCurrentThreadId();
    fields.exception_code = facts.code;
    fields.exception_address = facts.address;
    fields.context = context;
    fields.recoverable = recoverable;
    fields.dump_written = dump_written;
    fields.uptime_ms = GetTickCount64() - state.start_tick;
    fields.os_major = state.os_major;
    fields.os_minor = state.os_minor;
    fields.os_build = state.os_build;
    size_t length = FormatCrashRecord(fields, state.breadcrumbs, state.record_buffer);
    if (length == 0) return;
    DWORD written = 0;
    WriteFile(file.Get(), state.record_buffer, static_cast<DWORD>(std::min<size_t>(length, kCrashRecordBufferBytes - 1)),
              &written, nullptr);
}

void WriteCrashLine(const wchar_t* name, uint32_t code, const void* address, const char* context) noexcept {
    CrashState& state = g_state;
    UniqueFile file = CreateCaptureFile(CapturePath(name, L".log"));
    if (!file) return;
    char(&line)[kCrashLineBufferBytes] = state.line_buffer;
    int length = FormatCrashLine(context, code, address, GetCurrentProcessId(), GetCurrentThreadId(), line);
    if (length <= 0) return;
    DWORD written = 0;
    WriteFile(file.Get(), line, static_cast<DWORD>(std::min<size_t>(static_cast<size_t>(length), sizeof line - 1)),
              &written, nullptr);
}

void StartMaintenance() {
    CrashState& state = g_state;
    auto maintenance = std::make_shared<Maintenance>();
    maintenance->folder = state.crash_folder;
    maintenance->wake.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    maintenance->stop.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!maintenance->wake || !maintenance->stop) return;

    // The thread's own reference travels through the thread parameter.
    auto thread_reference = std::make_unique<std::shared_ptr<Maintenance>>(maintenance);
    HANDLE thread = CreateThread(nullptr, 0, &MaintenanceThread, thread_reference.get(), 0, nullptr);
    if (thread == nullptr) return;
    thread_reference.release();
    maintenance->thread.Reset(thread);

    std::shared_ptr<Maintenance> previous;
    AcquireSRWLockExclusive(&state.maintenance_lock);
    previous = std::move(state.maintenance_owner);
    state.maintenance = maintenance.get();
    state.maintenance_owner = std::move(maintenance);
    ReleaseSRWLockExclusive(&state.maintenance_lock);
}

bool DetectCrashLoop() {
    const CrashState& state = g_state;
    if (state.kind != ProcessKind::App || state.crash_folder.empty()) return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return CrashLoopInFolder(state.crash_folder, now);
}

void SetMinidumpWriterForTesting(MinidumpWriter writer) noexcept {
    g_state.minidump_writer.store(writer, std::memory_order_release);
}

}  // namespace quorl::crash
