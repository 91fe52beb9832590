/*
 * Compares the tray's two files on a detached thread and leaves a verdict in a job that the window
 * state and the thread share. StartTrayByteCompare takes the two paths, cancels the earlier job,
 * installs the new one and starts CompareThread. That thread runs CompareFileContents, stores the
 * verdict, asks the window to repaint and marks the job finished last. It works on the job and a
 * copied window handle, not on the window state, so the state may end first.
 */
#include "app/file_tools/tray_compare_job.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "app/window/app_state.h"
#include "app/commands/menu_commands.h"
#include "common/unique_handle.h"
#include "common/worker_thread.h"

namespace quorl {

namespace {

constexpr DWORD kBlockBytes = 1024 * 1024;

common::UniqueFile OpenForReading(const std::wstring& path) {
    return common::UniqueFile(CreateFileW(path.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// Fills as much of the block as the file still has; false on a read error.
bool ReadBlock(HANDLE file, uint8_t* block, DWORD& filled) {
    filled = 0;
    // ReadFile may deliver fewer bytes than asked for, so the loop goes on until the block is full
    // or a read returns 0 bytes. Without it, a short read of one file would look like a
    // difference.
    while (filled < kBlockBytes) {
        DWORD read = 0;
        if (!ReadFile(file, block + filled, kBlockBytes - filled, &read, nullptr)) return false;
        if (read == 0) break;
        filled += read;
    }
    return true;
}

void CompareThread(const std::shared_ptr<TrayCompareJob>& job, HWND window) {
    const int32_t verdict = CompareFileContents(job->left, job->right, job->cancel);
    // A cancelled comparison was replaced or its window is going: it shows nothing.
    if (verdict != kTrayCompareCancelled && !job->cancel.load()) {
        // The verdict goes in before MarkFinished, so whoever sees WaitFinished return true reads
        // the final value; after a cancel it still reads kTrayCompareRunning.
        job->verdict.store(verdict);
        if (window != nullptr) InvalidateRect(window, nullptr, FALSE);
    }
    job->MarkFinished();
}

}  // namespace

void TrayCompareJob::MarkFinished() {
    {
        std::lock_guard lock(finished_mutex_);
        finished_ = true;
    }
    finished_wake_.notify_all();
}

bool TrayCompareJob::WaitFinished(std::chrono::milliseconds limit) {
    std::unique_lock lock(finished_mutex_);
    // The predicate covers a job that finished before the wait began, and wake-ups without a
    // notification.
    return finished_wake_.wait_for(lock, limit, [this] { return finished_; });
}

int32_t CompareFileContents(const std::wstring& left, const std::wstring& right) {
    const std::atomic<bool> never{false};
    return CompareFileContents(left, right, never);
}

int32_t CompareFileContents(const std::wstring& left, const std::wstring& right, const std::atomic<bool>& cancel,
                            const std::function<void()>& block_done) {
    const common::UniqueFile first = OpenForReading(left);
    const common::UniqueFile second = OpenForReading(right);
    if (!first || !second) return kTrayCompareFailed;
    std::vector<uint8_t> a(kBlockBytes);
    std::vector<uint8_t> b(kBlockBytes);
    while (true) {
        if (cancel.load(std::memory_order_relaxed)) return kTrayCompareCancelled;
        DWORD filled_a = 0;
        DWORD filled_b = 0;
        if (!ReadBlock(first.Get(), a.data(), filled_a) || !ReadBlock(second.Get(), b.data(), filled_b)) {
            return kTrayCompareFailed;
        }
        if (filled_a != filled_b || std::memcmp(a.data(), b.data(), filled_a) != 0) return kTrayCompareDifferent;
        // A block that is not full means both files ended. Two equal files of exactly 2 MiB need a
        // third round, in which both blocks hold 0 bytes and compare equal.
        if (filled_a < kBlockBytes) return kTrayCompareIdentical;
        if (block_done) block_done();
    }
}

std::array<const app::TrayItem*, 2> TrayCompareItems(const app::Tray& tray) {
    std::array<const app::TrayItem*, 2> items{};
    size_t found = 0;
    for (const app::TrayGroup& group : tray.groups) {
        for (const app::TrayItem& item : group.items) {
            if (found == 2) return {};
            // The pointers lead into the tray's own groups and hold only while those stay
            // unchanged.
            items[found++] = &item;
        }
    }
    return found == 2 ? items : std::array<const app::TrayItem*, 2>{};
}

TrayCompareCancelOnExit::~TrayCompareCancelOnExit() {
    if (job_) job_->cancel.store(true);
}

void StartTrayByteCompare(AppState& state) {
    const std::array<const app::TrayItem*, 2> items = TrayCompareItems(state.tray);
    if (items[0] == nullptr) return;
    auto job = std::make_shared<TrayCompareJob>();
    // The paths are copied because the thread may outlive these tray items.
    job->left = items[0]->path;
    job->right = items[1]->path;
    // The earlier comparison's verdict would no longer be shown: its reads stop at the next block.
    if (state.tray_compare_job) state.tray_compare_job->cancel.store(true);
    state.tray_compare_job = job;
    const HWND window = state.hwnd;
    if (!common::StartDetachedThread([job, window] { CompareThread(job, window); })) {
        // No thread to compare on: the card shows the comparison as failed, and another press
        // tries again.
        job->verdict.store(kTrayCompareFailed);
        job->MarkFinished();
    }
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

}  // namespace quorl
