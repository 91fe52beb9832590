/*
 * Checks how destroying a text diff window treats its worker thread, both when the worker is stuck
 * and when it ends in time. Each test puts its own thread into the window's worker member and
 * steers it with events. The thread holds its own reference to the shared record, and a weak
 * pointer shows when the last reference is gone. The outcome is read from the count of threads
 * left running and from the runtime log, which must be started before the window is destroyed.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "app/file_tools/file_tools.h"
#include "common/unique_handle.h"
#include "core/bounded_join.h"
#include "core/runtime_log.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/support/temp_dir.h"

namespace {

using quorl::diff::TextDiffShared;
using quorl::diff::TextDiffWindow;

// A diff worker held as one reading a file on a share that does not answer: `entered` is set once
// it runs, and it goes on only once `letGo` is set (or after half a minute, so that a destructor
// that waited for it without a bound shows as a failure instead of a hang).
struct HeldDiffWorker {
    // These are manual-reset events: once set they stay set, so a wait that begins late still
    // succeeds.
    quorl::common::UniqueKernelHandle entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    quorl::common::UniqueKernelHandle letGo{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Set when the worker has let go of the shared record, its last act.
    quorl::common::UniqueKernelHandle ended{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> sawStop{false};
};

std::wstring DiffTestEventFile(const quorl::test::TempDir& log_dir) {
    return log_dir.Path() + L"\\Diagnostics\\Runtime\\" +
           quorl::diag::RuntimeEventFileName("test", GetCurrentProcessId());
}

int CountDiffWorkerEvents(const quorl::test::TempDir& log_dir) {
    // Events must be flushed to disk before the file is read, or the count could miss them.
    EXPECT_TRUE(quorl::diag::FlushRuntimeLog(10000));
    int logged = 0;
    for (const quorl::test::EventLine& line : quorl::test::ReadEventLines(DiffTestEventFile(log_dir))) {
        if (line.event != "text_diff_worker_left_running") continue;
        ++logged;
        // A line without the field counts as 0 and fails. Half the bound is enough, which leaves
        // room for timer inaccuracy.
        EXPECT_GE(line.Field("waited_ms").value_or(0), quorl::diag::kWorkerCloseBoundMs / 2);
    }
    return logged;
}

TEST(TextDiffWindowTest, DestroyingWhileTheWorkerIsHeldReturnsWithinTheBoundAndTheWorkerEndsOnItsOwn) {
    quorl::test::TempDir log_dir;
    ASSERT_TRUE(quorl::diag::StartRuntimeLog(log_dir.Path(), "test"));
    auto held = std::make_shared<HeldDiffWorker>();
    auto diff = std::make_unique<TextDiffWindow>();
    const std::weak_ptr<TextDiffShared> watch = diff->shared;
    // The thread captures the shared record and the events by shared pointer, so both outlive the
    // window. The lambda is mutable because it resets its own copy.
    diff->worker = std::thread([shared = diff->shared, held]() mutable {
        SetEvent(held->entered.Get());
        WaitForSingleObject(held->letGo.Get(), 30000);
        held->sawStop.store(shared->stop.load());
        // Let go before ended is set, so that a test that has seen ended can rely on the weak
        // pointer having expired.
        shared.reset();
        SetEvent(held->ended.Get());
    });
    ASSERT_EQ(WaitForSingleObject(held->entered.Get(), 10000), WAIT_OBJECT_0);
    // Only the change in this count is checked, so threads left behind by earlier tests do not
    // matter.
    const uint64_t left_before = quorl::diag::ThreadsLeftRunning();

    // letGo is still unset, so the destructor has to give up on the worker and leave it running.
    diff.reset();
    EXPECT_EQ(quorl::diag::ThreadsLeftRunning(), left_before + 1);
    EXPECT_FALSE(watch.expired()) << "the worker still holds the shared record while it is held";
    EXPECT_EQ(CountDiffWorkerEvents(log_dir), 1);

    SetEvent(held->letGo.Get());
    ASSERT_EQ(WaitForSingleObject(held->ended.Get(), 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(held->sawStop.load()) << "the worker read the stop the destructor set, in its own record";
    EXPECT_TRUE(watch.expired());
    quorl::diag::RuntimeLog::Instance().Stop();
}

TEST(TextDiffWindowTest, AWorkerThatEndsInTimeIsWaitedForAndNothingIsLogged) {
    quorl::test::TempDir log_dir;
    ASSERT_TRUE(quorl::diag::StartRuntimeLog(log_dir.Path(), "test"));
    auto held = std::make_shared<HeldDiffWorker>();
    auto diff = std::make_unique<TextDiffWindow>();
    const std::weak_ptr<TextDiffShared> watch = diff->shared;
    diff->worker = std::thread([shared = diff->shared, held]() mutable {
        SetEvent(held->entered.Get());
        WaitForSingleObject(held->letGo.Get(), 30000);
        shared.reset();
        SetEvent(held->ended.Get());
    });
    ASSERT_EQ(WaitForSingleObject(held->entered.Get(), 10000), WAIT_OBJECT_0);
    const uint64_t left_before = quorl::diag::ThreadsLeftRunning();

    // Released before the window is destroyed, so the worker can finish within the destructor's
    // wait.
    SetEvent(held->letGo.Get());
    diff.reset();
    // A zero timeout only looks at the event: it passes only if the worker had ended by the time
    // the destructor returned.
    EXPECT_EQ(WaitForSingleObject(held->ended.Get(), 0), WAIT_OBJECT_0) << "the destructor waited for the worker";
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(quorl::diag::ThreadsLeftRunning(), left_before);
    EXPECT_EQ(CountDiffWorkerEvents(log_dir), 0);
    quorl::diag::RuntimeLog::Instance().Stop();
}

}  // namespace
