#pragma once

// Keeps an operations manager's worker waiting, so that what a test submits stays in the queue
// where it can be read, while the shell-open thread goes on. The manager is started (again) with a
// notify callback that holds the worker in its first call (requests queued before are dropped): the worker makes that call when it ends
// a request that does not run (an only-if-empty delete of a missing folder), so no request of the
// test is taken. Other calls go on to `forward`. The hold ends when this object goes, and what is still queued
// then is dropped.

#include <windows.h>

#include <atomic>
#include <utility>

#include "common/unique_handle.h"
#include "ops/ops_manager.h"
#include "tests/ops/ops_manager_seam.h"

namespace quorl::test {

class OpsWorkerHold {
public:
    explicit OpsWorkerHold(ops::OpsManager& manager, ops::OpsManager::NotifyCallback forward = {})
        : manager_(manager),
          forward_(std::move(forward)),
          caller_(GetCurrentThreadId()),
          held_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        manager_.Stop();
        // What earlier tests queued on a stopped manager would run first and may wait on a question
        // nobody answers; the test holds the worker for what it queues itself.
        ops::OpsManagerTestSeam::DropQueuedRequests(manager_);
        manager_.Start([this] {
            if (GetCurrentThreadId() != caller_ && !holding_.exchange(true)) {
                SetEvent(held_.Get());
                WaitForSingleObject(release_.Get(), INFINITE);
                return;
            }
            if (forward_) forward_();
        });
        ops::OpRequest idle;
        idle.type = ops::OpType::Delete;
        idle.only_if_empty = true;
        idle.sources = {L"C:\\quorl-test-no-such-folder\\held"};
        manager_.Enqueue(std::move(idle));
        held = WaitForSingleObject(held_.Get(), 20000) == WAIT_OBJECT_0;
        // The request that held the worker is no concern of the test.
        manager_.TakeOperationResults();
    }
    ~OpsWorkerHold() {
        // What the test queued was for reading only: once let go, the worker would run it against
        // whatever it names (a restore of made-up Recycle Bin items, a retry that ends a process).
        ops::OpsManagerTestSeam::DropQueuedRequests(manager_);
        SetEvent(release_.Get());
        manager_.Stop();
    }
    OpsWorkerHold(const OpsWorkerHold&) = delete;
    OpsWorkerHold& operator=(const OpsWorkerHold&) = delete;

    // The worker waits.
    bool held = false;

private:
    ops::OpsManager& manager_;
    ops::OpsManager::NotifyCallback forward_;
    const DWORD caller_;
    std::atomic<bool> holding_{false};
    common::UniqueKernelHandle held_;
    common::UniqueKernelHandle release_;
};

}  // namespace quorl::test
