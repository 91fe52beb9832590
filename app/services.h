#pragma once

// Set-up and teardown of the main program's services.
//
// Constructing the application state only prepares: no service constructor opens a pipe or a
// file, starts a helper process, creates a window or registers anything with the system, and the
// search-history writer is the one service that starts a thread (it runs from construction so
// that no change is lost). Start-up, the first main window's creation and first use start the
// others. Destruction stops actively, each service ending its own threads, helper processes,
// windows and registrations in its destructor, in reverse order of declaration.
//
// The one exception is the folder-totals worker of a window: its WM_DESTROY handler stops it with
// StopFolderTotals before the window's state is destroyed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace quorl {

class AppState;

// Totals (files, folders, bytes) of the folder that a window's status line describes.
struct FolderTotals {
    uint64_t files = 0;
    uint64_t folders = 0;
    uint64_t bytes = 0;
    bool done = false;
};

// The background worker that counts them. Idle until the first request starts its thread.
struct FolderTotalsWorker {
    FolderTotalsWorker() = default;
    // Destroying a worker whose thread still runs is a programming error; the thread would use
    // the freed record.
    ~FolderTotalsWorker();
    FolderTotalsWorker(const FolderTotalsWorker&) = delete;
    FolderTotalsWorker& operator=(const FolderTotalsWorker&) = delete;

    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    // Bumped by every request and by the stop; a scan that sees a newer value drops its result.
    std::atomic<uint64_t> generation{0};
    bool stop = false;
    std::wstring path;
    FolderTotals totals;
};

// Advances the request generation, raises the stop flag and clears the requested path under the
// worker's lock, wakes the worker and joins its thread when one was started. Afterwards the state
// holds no folder-totals thread.
void StopFolderTotals(AppState& state);
void StopFolderTotals(FolderTotalsWorker& worker);

// The update deadlines of a fresh shared state: the first update check is due 15 s after it was
// built and the first enhancement-pack check 30 s after; each check then moves its deadline 6 h on.
inline constexpr uint64_t kFirstUpdateCheckDelayMs = 15000;
inline constexpr uint64_t kFirstPackUpdateCheckDelayMs = 30000;
inline constexpr uint64_t kUpdateCheckIntervalMs = 21600000;

}  // namespace quorl
