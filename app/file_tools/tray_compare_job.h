#pragma once

// The byte-by-byte comparison of the staging tray's two files, run on a detached thread. One runs
// at a time per window: a newer comparison, or the window's end, raises the running one's cancel
// flag, which it reads before every block, and a cancelled comparison stores no verdict.

#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/panes/tray.h"

namespace quorl {

inline constexpr int32_t kTrayCompareRunning = 1;
inline constexpr int32_t kTrayCompareIdentical = 2;
inline constexpr int32_t kTrayCompareDifferent = 3;
inline constexpr int32_t kTrayCompareFailed = 4;
// What CompareFileContents returns when its cancel flag stopped it; never stored as a verdict.
inline constexpr int32_t kTrayCompareCancelled = 5;

// Shared between the UI thread and its comparing thread. The UI thread writes only `cancel`; the
// thread writes `verdict` (unless cancelled) and then marks the job finished. The end is kept under
// a mutex rather than waited on as an atomic: this library's atomic wait without a futex can miss
// a notification that comes between its check and its sleep, and so wait for ever.
struct TrayCompareJob {
    std::wstring left;
    std::wstring right;
    std::atomic<int32_t> verdict{kTrayCompareRunning};
    std::atomic<bool> cancel{false};

    void MarkFinished();
    // True once the job finished, false when `limit` passed first.
    bool WaitFinished(std::chrono::milliseconds limit);

private:
    std::mutex finished_mutex_;
    std::condition_variable finished_wake_;
    bool finished_ = false;
};

// Compares the two files in blocks of 1 MiB: identical when both end together with equal bytes,
// different at the first block that differs in length or content, failed when a file cannot be
// opened or read.
int32_t CompareFileContents(const std::wstring& left, const std::wstring& right);
// The same, stopping with kTrayCompareCancelled before the next block once `cancel` is raised.
// `block_done`, when given, is called after each pair of blocks was read and compared equal.
int32_t CompareFileContents(const std::wstring& left, const std::wstring& right, const std::atomic<bool>& cancel,
                            const std::function<void()>& block_done = {});

// Raises the cancel flag of the comparison held in `job` when it goes: a window whose state ends
// leaves no read of two large files running behind it.
class TrayCompareCancelOnExit {
public:
    explicit TrayCompareCancelOnExit(std::shared_ptr<TrayCompareJob>& job) : job_(job) {}
    ~TrayCompareCancelOnExit();
    TrayCompareCancelOnExit(const TrayCompareCancelOnExit&) = delete;
    TrayCompareCancelOnExit& operator=(const TrayCompareCancelOnExit&) = delete;

private:
    std::shared_ptr<TrayCompareJob>& job_;
};

// The tray's two items in tray order when it holds exactly two, else two nulls.
std::array<const app::TrayItem*, 2> TrayCompareItems(const app::Tray& tray);

}  // namespace quorl
