// The process-wide runtime log: admission of events on the callers' threads and the writer
// thread that appends them.

#include "core/runtime_log.h"

#include "common/unique_handle.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace quorl::diag {

namespace {

using quorl::common::UniqueFile;
using SteadyClock = std::chrono::steady_clock;

// Holds a critical section for the length of a scope, also when an exception leaves it. It works
// on the native section because the condition variable calls must release and retake that same
// object. Copying is deleted, since a copy would leave the section twice.
class ExclusiveLock {
public:
    explicit ExclusiveLock(CRITICAL_SECTION* section) noexcept : section_(section) { EnterCriticalSection(section_); }
    ~ExclusiveLock() { LeaveCriticalSection(section_); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    CRITICAL_SECTION* section_;
};

// Queue buffers above this many events are released again after a light batch.
constexpr size_t kShrinkCapacity = 128;

// Both are atomic because the writer thread reads them on each pass while another thread may be
// setting them.
std::atomic<RuntimeLog::WriterHook> g_writer_hook{nullptr};
std::atomic<void*> g_writer_hook_context{nullptr};

// The component becomes part of a file name, so only ASCII letters, digits, '-' and '_' pass.
// Separators and dots are refused, so "..\x" cannot lead out of the runtime folder.
bool IsValidComponent(std::string_view component) {
    if (component.empty() || component.size() > kMaxComponentLength) return false;
    return std::all_of(component.begin(), component.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
    });
}

// UTC time in units of 100 ns since 1601; Start uses it as the session number that tells one run's
// records from another's.
uint64_t CurrentFileTime() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// The OS version as the kernel reports it; GetVersionEx would answer with the version the
// manifest admits instead.
struct OsVersion {
    // Stays false when the query fails at any step, so that version numbers of 0 are not read as
    // an answer.
    bool known = false;
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
};

OsVersion QueryOsVersion() {
    OsVersion version;
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return version;
    const auto get_version = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (get_version == nullptr) return version;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // The function returns an NTSTATUS, where 0 is success, not a BOOL.
    if (get_version(&info) != 0) return version;
    version.known = true;
    version.major = info.dwMajorVersion;
    version.minor = info.dwMinorVersion;
    version.build = info.dwBuildNumber;
    return version;
}

}  // namespace

// The static is created on first use, once even when several threads arrive together, and its
// destructor stops the log at process exit.
RuntimeLog& RuntimeLog::Instance() {
    static RuntimeLog log;
    return log;
}

RuntimeLog::RuntimeLog() = default;

RuntimeLog::~RuntimeLog() {
    try {
        Stop();
    } catch (...) {
        // Process exit cannot report anything; the writer simply ends with the process.
    }
}

void RuntimeLog::SetWriterHookForTesting(WriterHook hook, void* context) noexcept {
    // The context is stored before the hook, and the writer loads them in the opposite order, so a
    // writer that sees a newly set hook also finds its context.
    g_writer_hook_context.store(context);
    g_writer_hook.store(hook);
}

// Checks the arguments, creates the folders, resets the state of the previous run and starts the
// writer last. The lifecycle mutex keeps a concurrent Start or Stop out for the whole time. On
// false, the reason is in initialization_error_.
bool RuntimeLog::Start(std::wstring_view data_folder, std::string_view component, const RuntimeLogOptions& options) {
    std::lock_guard lifecycle(lifecycle_mutex_);
    // A second Start on a running log succeeds without looking at its arguments; the first folder,
    // component and options stay in force.
    if (enabled_.load()) return true;
    // The thread of a failed writer still exists until Stop joins it.
    if (writer_.joinable()) {
        initialization_error_.store(ERROR_BUSY);
        return false;
    }
    // The empty folder must be refused here because data.back() below needs at least one
    // character.
    if (!IsValidComponent(component) || data_folder.empty() || options.size_limit_bytes < kMinSizeLimitBytes ||
        options.health_interval_ms < kMinHealthIntervalMs) {
        initialization_error_.store(ERROR_INVALID_PARAMETER);
        return false;
    }
    try {
        const std::wstring data(data_folder);
        const bool has_separator = data.back() == L'\\' || data.back() == L'/';
        const std::wstring diagnostics = data + (has_separator ? L"" : L"\\") + L"Diagnostics";
        const std::wstring runtime = diagnostics + L"\\Runtime";
        // Parents come before children, and the chain stops at the first failure, so GetLastError
        // belongs to the folder that failed.
        if (!EnsureDirectory(data) || !EnsureDirectory(diagnostics) || !EnsureDirectory(runtime)) {
            initialization_error_.store(GetLastError());
            return false;
        }

        pid_ = GetCurrentProcessId();
        runtime_folder_ = runtime;
        event_file_name_ = RuntimeEventFileName(component, pid_);
        event_file_ = runtime + L"\\" + event_file_name_;
        rotated_file_ = event_file_ + L".1";
        critical_file_ = runtime + L"\\" + CriticalFileNameFor(event_file_name_);
        component_.assign(component);
        options_ = options;

        session_ = CurrentFileTime();
        dropped_events_.store(0);
        write_errors_.store(0);
        initialization_error_.store(0);
        last_write_error_.store(0);
        {
            // No writer exists yet, but Status and Flush on other threads may read these counters
            // at the same time.
            ExclusiveLock lock(mutex_.Native());
            stop_requested_ = false;
            queue_.clear();
            queued_events_.store(0, std::memory_order_relaxed);
            critical_.clear();
            // Reserved up front, so adding a failure entry in Record does not have to grow this
            // list while the lock is held.
            critical_.reserve(kMaxCriticalEntries);
            next_seq_ = 0;
            accepted_ = 0;
            processed_ = 0;
            writer_failed_ = false;
            critical_dirty_ = false;
            writer_waiting_ = false;
        }

        // Must precede RecordEvent, because Record discards everything while the log is disabled.
        enabled_.store(true);
        // Recorded before the writer exists, so it waits in the queue and follows the first
        // health sample.
        const OsVersion os = QueryOsVersion();
        RecordEvent("process_start",
                    {{"pointer_bits", sizeof(void*) * 8},
                     {"os_known", os.known ? 1u : 0u},
                     {"os_major", os.major},
                     {"os_minor", os.minor},
                     {"os_build", os.build}},
                    0);

        writer_ = std::thread(&RuntimeLog::WriterLoop, this);
        return true;
    } catch (...) {
        // Reached when an allocation or the creation of the thread fails. Events already queued
        // are left behind and cleared by the next Start.
        enabled_.store(false);
        initialization_error_.store(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

// Admits one event on the caller's thread without any file access. An ordinary event goes to the
// queue or is dropped; a failure goes to the critical list, and to the queue only when it is the
// first of its kind there and room is left. Everything turned away while the log runs is added to
// dropped_events_.
void RuntimeLog::Record(const char* name, const EventField* begin, const EventField* end, uint32_t severity) {
    if (!enabled_.load(std::memory_order_acquire)) return;
    // While the queue is full an ordinary event is dropped without taking the lock, so a
    // flood of events from one place costs every other thread as little as possible.
    if (severity < kSeverityFailure && queued_events_.load(std::memory_order_relaxed) >= kMaxPendingEvents) {
        dropped_events_.fetch_add(1);
        return;
    }
    // Built before the lock is taken, so that formatting the event does not hold up other threads
    // or the writer.
    RuntimeEvent event;
    if (!BuildRuntimeEvent(name, begin, end, severity, event)) {
        dropped_events_.fetch_add(1);
        return;
    }
    bool queue_full = false;
    bool wake = false;
    uint64_t evicted = 0;
    {
        ExclusiveLock lock(mutex_.Native());
        // Asked again under the lock, since Stop may have come in between. The writer takes its
        // last batch and sees stop_requested_ under the same lock, so an event admitted after that
        // would never be written.
        if (!enabled_.load(std::memory_order_relaxed) || stop_requested_) return;
        if (event.severity == kSeverityFailure) {
            if (CriticalEntry* entry = FindCriticalEntry(critical_, event)) {
                // A repeat is counted instead of queued. The same failure five times gives one
                // queued record and one entry with occurrences 5, holding the first and the latest
                // event.
                entry->last = event;
                ++entry->occurrences;
            } else {
                // The very first failure of a run usually explains the rest, so eviction takes
                // the second entry instead.
                if (critical_.size() >= kMaxCriticalEntries) {
                    // The evicted entry's whole count is added to the dropped events: one seen 7
                    // times adds 7.
                    evicted = critical_[1].occurrences;
                    critical_.erase(critical_.begin() + 1);
                }
                critical_.push_back(CriticalEntry{event, event, 1});
                // With a full queue the failure still reaches the critical file.
                if (queue_.size() < kMaxPendingEvents) {
                    queue_.push_back(event);
                    // Copy of the queue's size for the check made without the lock at the top. It
                    // may be slightly out of date there; queue_.size() under the lock decides.
                    queued_events_.store(queue_.size(), std::memory_order_relaxed);
                }
            }
            critical_dirty_ = true;
        } else if (queue_.size() >= kMaxPendingEvents) {
            queue_full = true;
        } else {
            queue_.push_back(event);
            queued_events_.store(queue_.size(), std::memory_order_relaxed);
        }
        if (!queue_full) {
            // Repeated failures count as accepted too, although they queue nothing.
            // critical_dirty_ makes the writer run a pass for them, so processed_ still catches
            // up.
            ++accepted_;
            wake = writer_waiting_;
        }
    }
    if (evicted != 0) dropped_events_.fetch_add(evicted);
    if (queue_full) {
        dropped_events_.fetch_add(1);
        return;
    }
    // The writer notes new work under the lock before it sleeps, so a writer that is busy
    // needs no signal and the caller saves the system call.
    if (wake) WakeConditionVariable(&work_cv_);
}

// Waits until everything accepted before the call has been processed. With 12 accepted and 9
// processed it waits for 12, and events arriving later do not prolong the wait. A timeout of 0
// checks once. False also when the log is off or when any write has failed since Start, even one
// long before this call.
bool RuntimeLog::Flush(uint32_t timeout_ms) {
    ExclusiveLock lock(mutex_.Native());
    if (!enabled_.load()) return false;
    const uint64_t target = accepted_;
    if (writer_waiting_) WakeConditionVariable(&work_cv_);
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
    bool met = false;
    for (;;) {
        // Checked anew after each wake-up, since condition variables can wake without cause and
        // each writer pass signals progress whether or not the target is reached. A failed writer
        // ends the wait, as no progress can follow.
        met = processed_ >= target || writer_failed_;
        if (met) break;
        const auto now = SteadyClock::now();
        if (now >= deadline) break;
        // INFINITE is one above the longest finite wait.
        const auto remaining = std::min<long long>(
            std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count(), INFINITE - 1);
        // Releases the lock while sleeping and holds it again on return; the writer needs it to
        // advance processed_.
        SleepConditionVariableCS(&progress_cv_, mutex_.Native(), static_cast<DWORD>(remaining));
    }
    return met && !writer_failed_ && processed_ >= target && write_errors_.load() == 0;
}

// The atomics are read one after another without the lock, so the values may stem from slightly
// different moments. Only the two counters behind pending_events are read together.
RuntimeLogState RuntimeLog::Status() {
    RuntimeLogState state;
    state.enabled = enabled_.load();
    state.initialization_error = initialization_error_.load();
    state.last_write_error = last_write_error_.load();
    state.write_errors = write_errors_.load();
    state.dropped_events = dropped_events_.load();
    ExclusiveLock lock(mutex_.Native());
    state.pending_events = accepted_ - processed_;
    return state;
}

// Turns new events away, lets the writer finish what was accepted and joins it. It also joins a
// writer that ended by an exception, which is what allows Start to succeed again. Calling it on a
// stopped log does no harm.
void RuntimeLog::Stop() {
    // Checked before the lifecycle lock, which a Stop on another thread may hold while it
    // joins this very thread.
    if (writer_thread_id_.load() == GetCurrentThreadId()) {
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "the runtime log cannot be stopped from its writer thread");
    }
    std::lock_guard lifecycle(lifecycle_mutex_);
    enabled_.store(false);
    {
        ExclusiveLock lock(mutex_.Native());
        // Set under the lock, so it cannot fall between the writer's check of the flag and its
        // going to sleep, where the wake-up below would be lost.
        stop_requested_ = true;
    }
    WakeAllConditionVariable(&work_cv_);
    if (writer_.joinable()) writer_.join();
    writer_ = std::thread();
    WakeAllConditionVariable(&progress_cv_);
}

void RuntimeLog::NoteWriteError(DWORD error) noexcept {
    // A zero error is replaced, so a counted failure always leaves a nonzero last error.
    last_write_error_.store(error != 0 ? error : ERROR_WRITE_FAULT);
    write_errors_.fetch_add(1);
}

// True means the caller must not write, also when the attributes cannot be read. The handle must
// have been opened with FILE_FLAG_OPEN_REPARSE_POINT; otherwise it would show the attributes of
// the link's target.
bool RuntimeLog::RefuseReparsePoint(HANDLE file) noexcept {
    // Only the attributes matter here. GetFileInformationByHandle would also query the volume,
    // which costs a millisecond per record under Wine.
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info)) {
        NoteWriteError(GetLastError());
        return true;
    }
    if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        NoteWriteError(ERROR_ACCESS_DENIED);
        return true;
    }
    return false;
}

// The writer thread's body. Each pass waits for work or the health deadline, takes the queue and
// the critical list under the lock, writes them with the lock released and then reports progress
// to Flush. The session, path and option members are read without a lock, because Start sets them
// before the thread exists and cannot change them until Stop has joined it.
void RuntimeLog::WriterLoop() {
    // Cleared again when the thread ends, so that a later thread that receives the same id is
    // not mistaken for the writer.
    struct ThreadIdScope {
        std::atomic<DWORD>& id;
        explicit ThreadIdScope(std::atomic<DWORD>& target) : id(target) { id.store(GetCurrentThreadId()); }
        ~ThreadIdScope() { id.store(0); }
    } thread_id_scope(writer_thread_id_);
    try {
        PruneRuntimeLogs(runtime_folder_, event_file_name_);
        HealthSampleState health;
        // The first sample has no predecessor: its interval is about 0 and its cpu_sample_valid is
        // 0, but it sets the base for the second.
        health.previous_tick = GetTickCount64();
        health.previous_cpu_valid = false;
        health.previous_cpu_total_us = 0;
        AppendRecords(SampleProcessHealth(health, dropped_events_.load(), write_errors_.load()));
        const auto interval = std::chrono::milliseconds(options_.health_interval_ms);
        auto deadline = SteadyClock::now() + interval;

        std::vector<RuntimeEvent> taken;
        std::vector<CriticalEntry> critical_copy;
        for (;;) {
            if (const WriterHook hook = g_writer_hook.load()) hook(g_writer_hook_context.load());

            bool stop = false;
            bool have_critical = false;
            uint64_t noted_accepted = 0;
            {
                ExclusiveLock lock(mutex_.Native());
                // Reaching the deadline also ends the wait; the pass then runs with an empty batch
                // and goes on to the health sample.
                while (!stop_requested_ && queue_.empty() && !critical_dirty_) {
                    const auto now = SteadyClock::now();
                    if (now >= deadline) break;
                    // Limits one sleep to 86,400,000 ms, which fits a DWORD; for a longer interval
                    // the loop simply sleeps again.
                    const auto day = std::chrono::milliseconds(24LL * 60 * 60 * 1000);
                    const auto remaining =
                        std::min(std::chrono::ceil<std::chrono::milliseconds>(deadline - now), day);
                    // Set while the lock is held, and the sleep gives up the lock only once the
                    // thread is waiting. A Record that sees true can therefore rely on its signal
                    // arriving.
                    writer_waiting_ = true;
                    SleepConditionVariableCS(&work_cv_, mutex_.Native(), static_cast<DWORD>(remaining.count()));
                    writer_waiting_ = false;
                }
                // Swapping keeps both buffers' capacity, so a steady stream of events costs
                // no allocation on either side.
                taken.clear();
                taken.swap(queue_);
                queued_events_.store(0, std::memory_order_relaxed);
                stop = stop_requested_;
                // Read under the same lock as the swap, so it covers exactly the events in hand
                // and none that arrive during the writing.
                noted_accepted = accepted_;
                if (critical_dirty_) {
                    // Copied, so the file can be written without the lock while callers go on
                    // updating the entries. The original keeps its entries because the critical
                    // file is rewritten in full each time.
                    critical_copy = critical_;
                    critical_dirty_ = false;
                    have_critical = true;
                }
            }

            for (const RuntimeEvent& event : taken) AppendRecords(event);
            // A burst leaves both buffers large; once the load is light again the writer gives
            // its buffer back, so an idle process does not keep the burst's memory.
            if (taken.capacity() > kShrinkCapacity && taken.size() <= kShrinkCapacity / 16) {
                std::vector<RuntimeEvent>().swap(taken);
            }
            if (have_critical) WriteCriticalFile(critical_copy);
            {
                ExclusiveLock lock(mutex_.Native());
                // Advanced only after the writing, and also when a write failed; Flush learns of
                // failures from write_errors_.
                processed_ = noted_accepted;
            }
            WakeAllConditionVariable(&progress_cv_);

            // All accepted events are written by now, as none are admitted once stop_requested_ is
            // set, so process_stop becomes the last record of the run.
            if (stop) {
                const EventField fields[] = {{"dropped_events", dropped_events_.load()},
                                             {"write_errors", write_errors_.load()}};
                RuntimeEvent stop_event;
                BuildRuntimeEvent("process_stop", std::begin(fields), std::end(fields), 0, stop_event);
                AppendRecords(stop_event);
                return;
            }
            // Checked after each batch and not only after an idle wait, so steady traffic cannot
            // hold back the health sample.
            if (SteadyClock::now() >= deadline) {
                AppendRecords(SampleProcessHealth(health, dropped_events_.load(), write_errors_.load()));
                PruneRuntimeLogs(runtime_folder_, event_file_name_);
                // Counted from now and not from the missed deadline, so a late pass is not
                // followed by several samples in quick succession.
                deadline = SteadyClock::now() + interval;
            }
        }
    } catch (...) {
        // An exception leaving the thread function would terminate the process, so it ends only
        // the log here. writer_failed_ releases the threads waiting in Flush, and the thread stays
        // joinable until Stop.
        last_write_error_.store(ERROR_NOT_ENOUGH_MEMORY);
        write_errors_.fetch_add(1);
        enabled_.store(false);
        {
            ExclusiveLock lock(mutex_.Native());
            writer_failed_ = true;
        }
        WakeAllConditionVariable(&progress_cv_);
    }
}

// Takes a copy, so the number is given to the record and not to the caller's event. Numbers follow
// the order of writing, and only the writer thread assigns them, which is why no lock is needed. A
// line that could not be written leaves a gap in the numbering.
void RuntimeLog::AppendRecords(RuntimeEvent event) {
    event.seq = ++next_seq_;
    line_.clear();
    AppendEventRecord(line_, event, 0, nullptr, EventLineContext{session_, pid_, component_});
    AppendLine(line_);
}

// Appends one finished line and first rotates the file if the line would not fit. Each failure is
// counted by NoteWriteError and the line is given up without a retry.
bool RuntimeLog::AppendLine(const std::string& line) {
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_DELETE;
    // Opened per record and closed again, so other processes may copy, rotate or delete the
    // file between two records.
    UniqueFile file(CreateFileW(event_file_.c_str(), GENERIC_WRITE, kShare, nullptr, OPEN_ALWAYS,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        NoteWriteError(GetLastError());
        return false;
    }
    if (RefuseReparsePoint(file.Get())) return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size)) {
        NoteWriteError(GetLastError());
        return false;
    }
    // With a limit of 1,000,000 bytes and 999,900 in the file, a line of 150 would reach
    // 1,000,050, so the file is moved aside and the line starts a new one. Reaching the limit
    // exactly still fits.
    if (static_cast<uint64_t>(size.QuadPart) + line.size() > options_.size_limit_bytes) {
        // Closed first, because the open handle would follow the renamed file and not the new one.
        file.Reset();
        if (!MoveFileExW(event_file_.c_str(), rotated_file_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            NoteWriteError(GetLastError());
            return false;
        }
        file.Reset(CreateFileW(event_file_.c_str(), GENERIC_WRITE, kShare, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            NoteWriteError(GetLastError());
            return false;
        }
    }
    // A newly opened file is positioned at its start, where writing would overwrite the oldest
    // records. Other writers are not admitted by the share mode, so the end cannot move before the
    // write.
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(file.Get(), zero, nullptr, FILE_END)) {
        NoteWriteError(GetLastError());
        return false;
    }
    DWORD written = 0;
    if (!WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
        NoteWriteError(GetLastError());
        return false;
    }
    if (written != line.size()) {
        NoteWriteError(ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

// Replaces the critical file with the current list. The entries are the writer's own copy, so
// numbering them in place does not touch the shared list. A failure seen 3 times gives a "first"
// and a "last" record, both with the count 3; one seen once gives only "first".
void RuntimeLog::WriteCriticalFile(std::vector<CriticalEntry>& entries) {
    const EventLineContext context{session_, pid_, component_};
    std::string text;
    for (CriticalEntry& entry : entries) {
        entry.first.seq = ++next_seq_;
        AppendEventRecord(text, entry.first, entry.occurrences, "first", context);
        if (entry.occurrences > 1) {
            entry.last.seq = ++next_seq_;
            AppendEventRecord(text, entry.last, entry.occurrences, "last", context);
        }
    }

    // Written beside the file and moved over it, so a reader never sees half a list.
    const std::wstring temporary = critical_file_ + L".tmp";
    // OPEN_ALWAYS leaves existing content alone, so nothing is cut off before the reparse check
    // has passed; CREATE_ALWAYS would truncate at once.
    UniqueFile file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        NoteWriteError(GetLastError());
        return;
    }
    if (RefuseReparsePoint(file.Get())) return;
    // The position is still 0, so this empties the file. Otherwise a longer text left from an
    // earlier attempt would keep its tail behind the new one.
    if (!SetEndOfFile(file.Get())) {
        NoteWriteError(GetLastError());
        return;
    }
    DWORD written = 0;
    const BOOL wrote = WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    if (!wrote || written != text.size()) {
        NoteWriteError(wrote ? ERROR_WRITE_FAULT : GetLastError());
        // The file was opened without sharing, so it must be closed before it can be deleted, or
        // moved as below.
        file.Reset();
        DeleteFileW(temporary.c_str());
        return;
    }
    file.Reset();
    if (!MoveFileExW(temporary.c_str(), critical_file_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        NoteWriteError(GetLastError());
        DeleteFileW(temporary.c_str());
    }
}

// --- The free functions over the process-wide log -----------------------------------------

bool StartRuntimeLog(std::wstring_view data_folder, std::string_view component, const RuntimeLogOptions& options) {
    return RuntimeLog::Instance().Start(data_folder, component, options);
}

// Usable from any thread and error path: an exception while recording, such as a failed
// allocation, is counted as a dropped event and does not reach the caller.
void RecordEvent(const char* name, const EventField* begin, const EventField* end, uint32_t severity) noexcept {
    // Callers log between a failing call and their own GetLastError, so the value must survive.
    const DWORD saved_error = GetLastError();
    RuntimeLog& log = RuntimeLog::Instance();
    try {
        log.Record(name, begin, end, severity);
    } catch (...) {
        log.dropped_events_.fetch_add(1);
    }
    SetLastError(saved_error);
}

// fetch_add returns the value before the addition, so adding 1 gives the number this call reached,
// and threads calling together get different ones.
uint64_t NewOperationId() noexcept { return RuntimeLog::Instance().operation_counter_.fetch_add(1) + 1; }

namespace {
// One value per thread; a thread started inside an operation does not inherit it and needs a scope
// of its own.
thread_local uint64_t current_operation_id = 0;
}  // namespace

uint64_t CurrentOperation() noexcept { return current_operation_id; }

// Scopes nest: operation 5 opened inside operation 3 puts 3 back when it ends. A scope must end on
// the thread that opened it, and inner ones before outer ones.
CurrentOperationScope::CurrentOperationScope(uint64_t operation) noexcept : saved_(current_operation_id) {
    current_operation_id = operation;
}

CurrentOperationScope::~CurrentOperationScope() { current_operation_id = saved_; }

// Only a momentary answer, since Stop or a writer failure may follow at once; Record makes its own
// check.
bool RuntimeLogRunning() noexcept { return RuntimeLog::Instance().enabled_.load(std::memory_order_acquire); }

bool FlushRuntimeLog(uint32_t timeout_ms) { return RuntimeLog::Instance().Flush(timeout_ms); }

RuntimeLogState RuntimeLogStatus() { return RuntimeLog::Instance().Status(); }

}  // namespace quorl::diag
