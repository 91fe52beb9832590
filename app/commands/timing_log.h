#pragma once

// A small asynchronous writer of JSON-lines logs: one file per process in a folder that an
// environment variable names (else %LOCALAPPDATA%\Quorl\logs), rolled over at 1 MiB. Callers only
// queue finished lines; one writer thread does every disk access, so a slow or hung disk never
// blocks the thread that logs. While the writer is held up, the newest 128 lines are kept.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace quorl {

inline constexpr size_t kTimingLogQueueLimit = 128;
inline constexpr uint64_t kTimingLogRollBytes = 1048576;

class TimingLog {
public:
    // `prefix` starts the file name ("ctx-menu-" gives ctx-menu-<pid>.jsonl); `directoryVariable`
    // names the environment variable that chooses the folder. The writer starts at once and reads
    // the variable then.
    TimingLog(std::wstring prefix, std::wstring directoryVariable);
    // Writes every line queued so far, then ends the writer.
    ~TimingLog();
    TimingLog(const TimingLog&) = delete;
    TimingLog& operator=(const TimingLog&) = delete;

    // Queues one complete line (ending in a line feed); when 128 lines wait already, the oldest of
    // them is dropped.
    void Push(std::string line);

    // Appends the line to the file, first moving a file that the line would take past 1 MiB to
    // the same name with ".1" appended. Does nothing for an empty path; a line that cannot be
    // written is dropped.
    static void AppendLine(const std::wstring& path, const std::string& line);

    // Lets tests and benchmarks stand for a slow disk: the hook runs on the writer thread for each
    // line after it left the queue and before it is written. Never set by the program.
    using WriterHook = void (*)(void* context);
    static void SetWriterHookForTesting(WriterHook hook, void* context) noexcept;

private:
    void WriterLoop();

    std::wstring prefix_;
    std::wstring directoryVariable_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    bool stop_ = false;
    std::thread writer_;
};

// The value of an environment variable; empty when it is missing, empty or 32768 characters or
// longer.
std::wstring ReadEnvironmentVariable(const wchar_t* name);

}  // namespace quorl
