#pragma once

// Computes the sizes of folders in the background for the list views. Built without threads; the
// first size request starts them.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "common/unique_handle.h"

namespace quorl::app {

class FolderSizes {
public:
    FolderSizes() = default;
    ~FolderSizes() { Stop(); }
    FolderSizes(const FolderSizes&) = delete;
    FolderSizes& operator=(const FolderSizes&) = delete;

    // Raises the stop flag, wakes every thread (event, condition, a directory read in progress),
    // joins them and closes the handles. Safe when idle.
    void Stop();

    std::atomic<bool> stop{false};
    // Set by a worker when sizes changed; the UI thread takes it by exchange.
    std::atomic<bool> updated{false};
    common::UniqueKernelHandle wakeEvent;
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::thread> threads;

    // The sizes known so far, by folder path; written by the workers under `mutex`.
    std::unordered_map<std::wstring, uint64_t> known_sizes;

    // A copy of the known sizes of the folders below the folder (at any depth, letter case
    // ignored), for a size sort of its listing on a worker.
    std::shared_ptr<const std::unordered_map<std::wstring, uint64_t>> CopySizesBelow(const std::wstring& folder);

    // The state of the folder's calculation: 0 none, 1 queued or running, 3 stale; `detail`, when
    // given, says what is known of it. No calculation is queued yet, so every folder reports 0.
    int32_t JobState(const std::wstring& path, std::wstring* detail) const;
    // Forgets the known sizes of the folder and of every folder below it (letter case ignored), so
    // that they are calculated again.
    void InvalidateSubtree(const std::wstring& path);
    // Queues the folder's calculation ahead of the others; the workers that take it are not built
    // yet.
    void RequestNow(const std::wstring& path);
};

}  // namespace quorl::app

namespace quorl {

class AppState;

// The tooltip of a folder's size cell: what the size is (not calculated yet, or a previous
// calculation that nothing has verified since), the size when it is known, and what a click does.
// Known sizes are matched by path with letter case ignored.
std::wstring FolderSizeStatusText(const AppState& state, const std::wstring& path);

}  // namespace quorl
