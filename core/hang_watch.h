#pragma once

#include <windows.h>

#include "core/thread_stack.h"

#include <cstdint>
#include <string>
#include <system_error>

namespace quorl::diag {

inline constexpr size_t kMaxSampledThreads = 64;
inline constexpr int kMaxSamplesPerStall = 6;
// Appending past this size first moves the log to "<log>.1", so at most two such files exist.
inline constexpr uint64_t kHangLogRotateBytes = 4ull * 1024 * 1024;

// Starts the thread that watches the window's message loop and logs the stacks of a stalled UI
// thread. Does nothing (false) when a watch already runs, the window is null or the log path is
// empty.
bool StartHangWatch(HWND mainWindow, const std::wstring& logPath);

// Stops the watch and waits for its thread. Refused with resource_deadlock_would_occur, and without
// effect, when called on the watch thread itself.
std::error_code StopHangWatch();

// The id of the watch thread, from its start until StopHangWatch has joined it (also after it has
// ended by itself because the window went away); 0 when there is none.
uint32_t HangWatchThreadId();

// The body of the watch thread.
void HangWatchThread(HWND window, const std::wstring& logPath);

// Logs one sample of a stall: the UI thread's stack, then those of the process's other threads.
void SampleThreadStacks(uint32_t uiThreadId, int stallNumber, int sampleNumber, uint64_t elapsedMs,
                        const std::wstring& logPath);

// The local time as "hh:mm:ss.mmm".
std::wstring LocalTimeText();

// "<per-user data folder>\Diagnostics\quorl_hang.log", or empty when the data folder is unknown.
std::wstring DefaultHangLogPath();

// Appends the text as UTF-8 to the log, creating the log's folder when missing. Nothing is written
// when the folder is not a plain directory or the log is not a plain file (a reparse point in
// either place could redirect the write). Silent on every failure.
void AppendHangLog(const std::wstring& logPath, const std::wstring& text);

// The attribute checks AppendHangLog applies to the log's folder and to the opened log file.
inline bool IsAcceptableHangLogFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
inline bool IsAcceptableHangLogFile(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace quorl::diag
