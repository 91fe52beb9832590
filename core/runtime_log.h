#pragma once

// The runtime event log: a machine-readable diary of each process, one JSON object per line in
// "<data folder>\Diagnostics\Runtime\<component>-<pid>.jsonl", with the failures of the run also
// coalesced into "<component>-<pid>.critical.jsonl". Any thread records events; one writer thread
// formats and appends them, so a caller never waits for a file.

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorl::diag {

inline constexpr size_t kMaxEventFields = 12;
inline constexpr size_t kEventNameCapacity = 80;  // 79 characters and the terminating NUL
inline constexpr size_t kFieldKeyCapacity = 48;   // 47 characters and the terminating NUL
inline constexpr size_t kMaxComponentLength = 47;
inline constexpr size_t kMaxPendingEvents = 1024;
inline constexpr size_t kMaxCriticalEntries = 32;
inline constexpr size_t kKeptEventFiles = 24;
inline constexpr size_t kKeptCriticalFiles = 12;
inline constexpr uint64_t kDefaultSizeLimitBytes = 2097152;
inline constexpr uint32_t kDefaultHealthIntervalMs = 60000;
inline constexpr uint64_t kMinSizeLimitBytes = 4096;
inline constexpr uint32_t kMinHealthIntervalMs = 10;

// Severities: 0 and 1 are informational, 2 marks a failure that also enters the critical file.
inline constexpr uint32_t kSeverityFailure = 2;

// One field handed to RecordEvent. HRESULTs and Win32 codes are passed zero-extended from
// 32 bits, so they are always written as unsigned numbers.
struct EventField {
    const char* key;
    uint64_t value;
};

struct RuntimeEventField {
    char key[kFieldKeyCapacity];
    uint64_t value;
};

// One queued event. It holds no pointers, so that it is copied by value into the queue and the
// caller's strings need not outlive the call.
struct RuntimeEvent {
    char name[kEventNameCapacity];
    RuntimeEventField fields[kMaxEventFields];
    uint64_t field_count;
    uint64_t utc;      // FILETIME of the call
    uint64_t tick_ms;  // GetTickCount64 at the call
    uint64_t seq;      // 0 until the writer numbers the record
    uint32_t thread_id;
    uint32_t severity;
};

// One coalesced failure: its first and its most recent occurrence.
struct CriticalEntry {
    RuntimeEvent first;
    RuntimeEvent last;
    uint64_t occurrences;
};

struct RuntimeLogOptions {
    uint64_t size_limit_bytes = kDefaultSizeLimitBytes;  // the event file is rotated at this size
    uint32_t health_interval_ms = kDefaultHealthIntervalMs;
};

struct RuntimeLogState {
    bool enabled = false;
    uint32_t initialization_error = 0;  // Win32 code of the last failed start, 0 after a good one
    uint32_t last_write_error = 0;
    uint64_t write_errors = 0;
    uint64_t dropped_events = 0;
    uint64_t pending_events = 0;  // accepted but not yet handled by the writer
};

// Starts this process's log. True when the log is running afterwards, also when it already was.
// On failure RuntimeLogStatus().initialization_error says why (87 for invalid arguments, 170
// while the thread of an earlier failed start still exists, 8, or the error of a folder).
bool StartRuntimeLog(std::wstring_view data_folder, std::string_view component,
                     const RuntimeLogOptions& options = {});

// Records one event. Returns at once without touching a file, never throws and leaves the
// thread's last-error value as it found it. Invalid events and events that find the queue
// full are counted in dropped_events.
void RecordEvent(const char* name, const EventField* begin, const EventField* end, uint32_t severity) noexcept;

inline void RecordEvent(const char* name, std::initializer_list<EventField> fields, uint32_t severity) noexcept {
    RecordEvent(name, fields.begin(), fields.end(), severity);
}

// The next value of the process-wide operation counter (1, 2, 3 ...), whether or not the log
// runs. Logged as "operation" in every event of one long operation so they can be joined.
uint64_t NewOperationId() noexcept;

// The operation the calling thread works for, 0 when none. Failure events log it as "operation",
// so that the events of one long operation on one thread can be joined without passing the id on.
uint64_t CurrentOperation() noexcept;

// Makes an id the thread's current operation for the scope's lifetime and puts back the one it
// replaced, so that an operation nested in another reports its own id and then the outer one's.
class CurrentOperationScope {
public:
    explicit CurrentOperationScope(uint64_t operation) noexcept;
    ~CurrentOperationScope();
    CurrentOperationScope(const CurrentOperationScope&) = delete;
    CurrentOperationScope& operator=(const CurrentOperationScope&) = delete;

private:
    uint64_t saved_;
};

// True while this process's runtime event log runs (started and not stopped or failed).
bool RuntimeLogRunning() noexcept;

// Waits until the writer has handled everything accepted so far. True only when it has, the
// writer is healthy and no write has failed since the start.
bool FlushRuntimeLog(uint32_t timeout_ms);

RuntimeLogState RuntimeLogStatus();

// --- Pieces of the log, exposed so they can be checked on their own ---------------------------

// Validates and copies one event: name 1 to 79 and keys 1 to 47 characters of [-0-9A-Za-z_],
// at most 12 fields, severity at most 2. Fills utc, tick_ms and thread_id from the calling
// thread; seq stays 0. False when the event is invalid (event is then unspecified).
bool BuildRuntimeEvent(const char* name, const EventField* begin, const EventField* end, uint32_t severity,
                       RuntimeEvent& event) noexcept;

// The entry whose first event has the event's name and agrees with it on each of the keys
// "error", "code", "hr", "hresult", "win32_error" and "reason" (absent in both, or the same
// value at the key's last occurrence in each). Null when there is none.
CriticalEntry* FindCriticalEntry(std::vector<CriticalEntry>& entries, const RuntimeEvent& event) noexcept;

// What every line of one run shares besides the event itself.
struct EventLineContext {
    uint64_t session = 0;
    uint32_t pid = 0;
    std::string_view component;
};

// Appends one event line, LF included. Without evidence (null) the line is an event-file line;
// with "first" or "last" it is a critical-file line carrying evidence and occurrences.
void AppendEventRecord(std::string& out, const RuntimeEvent& event, uint64_t occurrences, const char* evidence,
                       const EventLineContext& context);
std::string FormatEventRecord(const RuntimeEvent& event, uint64_t occurrences, const char* evidence,
                              const EventLineContext& context);

// ASCII for JSON: '"' and '\' are escaped, other units outside 0x20..0x7E become '_'.
std::string JsonEscapeAscii(std::wstring_view text);

// Creates the folder (an existing one is fine) and requires a real directory that is not a
// reparse point; fails with ERROR_ACCESS_DENIED otherwise. On failure the thread's last error
// says why.
bool EnsureDirectory(const std::wstring& path);

// One log file found by the retention pass.
struct RuntimeLogFile {
    std::wstring name;
    uint64_t last_write = 0;  // FILETIME
};

// Keeps the newest `keep` files of one group and deletes the rest, except the names in
// `protected_names`. A file that another handle holds open is left alone.
void DeleteOldLogs(const std::wstring& folder, std::vector<RuntimeLogFile> files, size_t keep,
                   std::span<const std::wstring> protected_names);

// Retention over the logs of every process and run in the runtime folder: the newest 24 event
// files (".jsonl" and ".jsonl.1") and the newest 12 critical files stay. The files of this
// process, named after `own_event_file_name` ("<component>-<pid>.jsonl"), always stay.
void PruneRuntimeLogs(const std::wstring& runtime_folder, std::wstring_view own_event_file_name);

// What the health sampler remembers between two samples.
struct HealthSampleState {
    uint64_t previous_tick = 0;
    uint64_t previous_cpu_total_us = 0;
    bool previous_cpu_valid = false;
};

// Builds the "process_health" event of the calling thread and advances the state.
RuntimeEvent SampleProcessHealth(HealthSampleState& state, uint64_t dropped_events, uint64_t write_errors);

// The file name "<component>-<pid>.jsonl" and the matching critical name.
std::wstring RuntimeEventFileName(std::string_view component, uint32_t pid);
std::wstring CriticalFileNameFor(std::wstring_view event_file_name);

// --- The process-wide log -----------------------------------------------------------------

class RuntimeLog {
public:
    static RuntimeLog& Instance();

    ~RuntimeLog();
    RuntimeLog(const RuntimeLog&) = delete;
    RuntimeLog& operator=(const RuntimeLog&) = delete;

    // Stops the writer after it has written what was accepted, the critical file and
    // "process_stop". Afterwards the log may be started again. A call from the writer thread
    // itself throws std::system_error (resource_deadlock_would_occur).
    void Stop();

    // Lets tests hold the writer between two batches or make it fail: the hook runs on the
    // writer thread before every wait for work, and an exception from it fails the writer.
    // Never set by the programs.
    using WriterHook = void (*)(void* context);
    static void SetWriterHookForTesting(WriterHook hook, void* context) noexcept;

private:
    friend bool StartRuntimeLog(std::wstring_view, std::string_view, const RuntimeLogOptions&);
    friend void RecordEvent(const char*, const EventField*, const EventField*, uint32_t) noexcept;
    friend uint64_t NewOperationId() noexcept;
    friend bool RuntimeLogRunning() noexcept;
    friend bool FlushRuntimeLog(uint32_t);
    friend RuntimeLogState RuntimeLogStatus();

    RuntimeLog();

    bool Start(std::wstring_view data_folder, std::string_view component, const RuntimeLogOptions& options);
    void Record(const char* name, const EventField* begin, const EventField* end, uint32_t severity);
    bool Flush(uint32_t timeout_ms);
    RuntimeLogState Status();

    void WriterLoop();
    // Numbers the event, formats it and appends it to the event file.
    void AppendRecords(RuntimeEvent event);
    // Appends one formatted line, rotating the file at the size limit. False when it failed.
    bool AppendLine(const std::string& line);
    // Rewrites the critical file from a copy of the list; numbers the copy's lines.
    void WriteCriticalFile(std::vector<CriticalEntry>& entries);
    void NoteWriteError(DWORD error) noexcept;
    // True, with the failure counted, when the opened file is a reparse point or its
    // attributes cannot be read.
    bool RefuseReparsePoint(HANDLE file) noexcept;

    // What every call reads stays on its own cache line, apart from the counters that
    // threads write, so that a flood of dropped events does not slow down the other callers.
    alignas(64) std::atomic<bool> enabled_{false};
    // The queue's size, written under the lock and read without it for the early drop.
    std::atomic<size_t> queued_events_{0};
    alignas(64) std::atomic<uint64_t> dropped_events_{0};
    alignas(64) std::atomic<uint64_t> operation_counter_{0};
    std::atomic<uint64_t> write_errors_{0};
    std::atomic<uint32_t> initialization_error_{0};
    std::atomic<uint32_t> last_write_error_{0};

    // Starts and stops are serialised among themselves; events never take this lock.
    std::mutex lifecycle_mutex_;

    // A critical section with a short spin: under Wine it costs a third of a slim
    // reader/writer lock, and every recorded event takes it once.
    class Mutex {
    public:
        Mutex() noexcept { InitializeCriticalSectionAndSpinCount(&section_, 4000); }
        ~Mutex() { DeleteCriticalSection(&section_); }
        Mutex(const Mutex&) = delete;
        Mutex& operator=(const Mutex&) = delete;
        CRITICAL_SECTION* Native() noexcept { return &section_; }

    private:
        CRITICAL_SECTION section_;
    };

    // Guards the queue, the critical list, accepted_, processed_ and the flags below.
    Mutex mutex_;
    CONDITION_VARIABLE work_cv_ = CONDITION_VARIABLE_INIT;
    CONDITION_VARIABLE progress_cv_ = CONDITION_VARIABLE_INIT;
    std::vector<RuntimeEvent> queue_;
    std::vector<CriticalEntry> critical_;
    bool stop_requested_ = false;
    bool writer_failed_ = false;
    bool critical_dirty_ = false;
    bool writer_waiting_ = false;
    uint64_t accepted_ = 0;
    uint64_t processed_ = 0;

    std::thread writer_;
    std::atomic<DWORD> writer_thread_id_{0};

    // Written by Start before the writer exists, then read by the writer only.
    uint64_t next_seq_ = 0;
    uint64_t session_ = 0;
    uint32_t pid_ = 0;
    std::wstring runtime_folder_;
    std::wstring event_file_;
    std::wstring rotated_file_;
    std::wstring critical_file_;
    std::wstring event_file_name_;
    std::string component_;
    RuntimeLogOptions options_;
    std::string line_;  // the writer's reused formatting buffer
};

}  // namespace quorl::diag
