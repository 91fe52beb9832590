#pragma once

// The recursive totals (bytes, files, folders) of the one folder that a window's details panel
// shows, counted on a thread of the window.
//
// The thread keeps the counting state alive by shared pointer, so that a window whose scan is stuck
// in a hung network listing can stop without waiting for it: the stop cancels the thread's
// synchronous I/O, waits a bounded time and then lets the thread go, which finds its stop flag
// raised once the listing returns and ends without touching the window.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/unique_handle.h"
#include "fs/dir_entry.h"

namespace quorl {

class AppState;

// What the totals of one folder came to. `done` is set only when the count finished for `path`.
struct FolderTotals {
    std::wstring path;
    uint64_t bytes = 0;
    uint64_t files = 0;
    uint64_t folders = 0;
    bool done = false;
};

// Lists one folder (extended form) for the count: calls `visit` for every entry other than "." and
// ".." until it returns false, and returns false when the folder could not be opened. Only the
// entry's name, size and attributes are read.
using FolderTotalsVisitor = std::function<bool(const fs::DirEntry& entry)>;
using FolderTotalsEnumerator = std::function<bool(const std::wstring& folder, const FolderTotalsVisitor& visit)>;

// The listing the totals use outside tests: FindFirstFileExW with the basic information level and
// the large-fetch flag over `folder` followed by "\*".
bool EnumerateFolderForTotals(const std::wstring& folder, const FolderTotalsVisitor& visit);

// How long StopFolderTotals waits for a thread whose I/O it cancelled before it lets it go.
inline constexpr DWORD kFolderTotalsStopWaitMs = 500;

// The part of the totals that the thread shares with the window.
struct FolderTotalsCore {
    std::mutex mutex;
    std::condition_variable wake;
    // Bumped by every request, cancel and stop; read without the mutex by the scan, which ends as
    // soon as it sees a value other than its own.
    std::atomic<uint64_t> generation{0};
    // Guarded by `mutex`.
    bool stop = false;
    std::wstring requested_path;
    FolderTotals result;
    // The window repainted when a result is published; cleared by the stop.
    HWND window = nullptr;
    // A duplicate of the thread's own handle, so that the stop can cancel its synchronous I/O.
    common::UniqueKernelHandle thread_handle;
    // Notified whenever `result` is published, for code that waits for a count.
    std::condition_variable published;
    FolderTotalsEnumerator enumerate = EnumerateFolderForTotals;
};

// One per window. The members other than `thread` are those of the shared core, named here so that
// the window's code reads `state.folderTotals.mutex` and `.result` directly.
struct FolderTotalsState {
    FolderTotalsState() = default;
    // Stops a thread that is still running, so that a state destroyed without a WM_DESTROY (a test's
    // window that was never created) does not end the process.
    ~FolderTotalsState();
    FolderTotalsState(const FolderTotalsState&) = delete;
    FolderTotalsState& operator=(const FolderTotalsState&) = delete;

    std::shared_ptr<FolderTotalsCore> core = std::make_shared<FolderTotalsCore>();
    std::mutex& mutex = core->mutex;
    std::condition_variable& wake = core->wake;
    std::atomic<uint64_t>& generation = core->generation;
    bool& stop = core->stop;
    std::wstring& requested_path = core->requested_path;
    FolderTotals& result = core->result;
    // The thread's handle: absent until the first request, absent again after the stop.
    common::UniqueKernelHandle thread;
};

// Asks for the totals of `folder`: supersedes the count in progress, stores the request and starts
// the thread when none runs. A thread that cannot be started leaves the request stored, throws
// nothing, and the next request tries again.
void RequestFolderTotals(FolderTotalsState& totals, const std::wstring& folder, HWND window);
void RequestFolderTotals(AppState& state, const std::wstring& folder);
// Drops the request and the result; the thread goes back to sleep.
void CancelFolderTotals(FolderTotalsState& totals);
void CancelFolderTotals(AppState& state);
// Ends the thread for good (WM_DESTROY). Called from the totals thread itself it throws
// std::system_error (resource deadlock would occur).
void StopFolderTotals(FolderTotalsState& totals);
void StopFolderTotals(AppState& state);

// The thread's routine.
void FolderTotalsThread(std::shared_ptr<FolderTotalsCore> core);

// Waits until a finished result for `folder` is published or the time-out passes; true when it was.
bool WaitForFolderTotals(FolderTotalsState& totals, const std::wstring& folder, std::chrono::milliseconds timeout);

}  // namespace quorl
