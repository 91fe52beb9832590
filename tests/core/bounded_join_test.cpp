// Waiting for a worker for no longer than a bound, with the worker held on an event.

#include "core/bounded_join.h"

#include "common/unique_handle.h"
#include "common/worker_thread.h"
#include "core/runtime_log.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using quorl::common::UniqueKernelHandle;
using quorl::diag::JoinWithin;
using quorl::test::EventLine;

constexpr DWORD kHeldBoundMs = 50;

UniqueKernelHandle ManualEvent() { return UniqueKernelHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

// What a held worker uses: it owns a share of it, so the caller that stops waiting may let go of its
// own share first. Freeing it signals `freed`, which the test keeps a handle of its own to.
struct HeldWork {
    UniqueKernelHandle release = ManualEvent();
    UniqueKernelHandle freed;
    std::atomic<int> written{0};
    ~HeldWork() { SetEvent(freed.Get()); }
};

// The worker's body: waits for its release, then writes into the shared record.
void RunHeld(const std::shared_ptr<HeldWork>& work) {
    WaitForSingleObject(work->release.Get(), INFINITE);
    work->written.store(1);
}

class BoundedJoinTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(quorl::diag::StartRuntimeLog(dir_.Path(), "test")); }
    void TearDown() override { quorl::diag::RuntimeLog::Instance().Stop(); }

    std::vector<EventLine> Events(const std::string& name) {
        EXPECT_TRUE(quorl::diag::FlushRuntimeLog(30000));
        std::vector<EventLine> found;
        const std::wstring file = dir_.Path() + L"\\Diagnostics\\Runtime\\" +
                                  quorl::diag::RuntimeEventFileName("test", GetCurrentProcessId());
        for (EventLine& line : quorl::test::ReadEventLines(file)) {
            if (line.event == name) found.push_back(std::move(line));
        }
        return found;
    }

    quorl::test::TempDir dir_;
};

// Both kinds of thread: a held worker makes the wait return false within its bound while the worker
// is still held, the log names it, the thread can still be waited for, and once released it writes
// into its record after the caller let go of that record, which then is freed by the worker alone.
TEST_F(BoundedJoinTest, HeldWorkerIsLeftRunningAndLoggedThenEndsOnItsOwnRecord) {
    struct Case {
        const char* label;
        const char* left;
        bool kernelThread;
    };
    const Case cases[] = {
        {"std::thread", "test_std_worker_left_running", false},
        {"worker thread", "test_kernel_worker_left_running", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const UniqueKernelHandle freed = ManualEvent();
        auto work = std::make_shared<HeldWork>();
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), freed.Get(), GetCurrentProcess(), work->freed.Put(), 0,
                                    FALSE, DUPLICATE_SAME_ACCESS));
        UniqueKernelHandle release;
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), work->release.Get(), GetCurrentProcess(), release.Put(), 0,
                                    FALSE, DUPLICATE_SAME_ACCESS));
        const uint64_t leftBefore = quorl::diag::ThreadsLeftRunning();

        std::thread standard;
        UniqueKernelHandle kernel;
        if (c.kernelThread) {
            kernel = quorl::common::StartWorkerThread([work] { RunHeld(work); });
            ASSERT_TRUE(kernel);
            EXPECT_FALSE(JoinWithin(kernel, kHeldBoundMs, c.left));
            EXPECT_TRUE(kernel) << "the handle of a thread left running is kept";
        } else {
            standard = std::thread([work] { RunHeld(work); });
            EXPECT_FALSE(JoinWithin(standard, kHeldBoundMs, c.left));
            EXPECT_TRUE(standard.joinable());
            EXPECT_FALSE(quorl::diag::ThreadEnded(standard));
        }
        // The wait came back while the worker was still held.
        EXPECT_EQ(work->written.load(), 0);
        EXPECT_EQ(quorl::diag::ThreadsLeftRunning(), leftBefore + 1);
        const std::vector<EventLine> logged = Events(c.left);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].severity, quorl::diag::kSeverityFailure);
        EXPECT_TRUE(logged[0].Field("waited_ms").has_value());
        EXPECT_EQ(logged[0].Field("wait_result"), uint64_t{WAIT_TIMEOUT});

        // The caller lets go of the record; the worker's own share keeps it until the worker ends.
        std::weak_ptr<HeldWork> watched = work;
        work.reset();
        EXPECT_FALSE(watched.expired());
        SetEvent(release.Get());
        ASSERT_EQ(WaitForSingleObject(freed.Get(), 30000), WAIT_OBJECT_0);
        EXPECT_TRUE(watched.expired());
        if (c.kernelThread) {
            EXPECT_TRUE(JoinWithin(kernel, INFINITE, c.left));
            EXPECT_FALSE(kernel);
        } else {
            EXPECT_TRUE(JoinWithin(standard, INFINITE, c.left));
            EXPECT_FALSE(standard.joinable());
        }
        EXPECT_EQ(Events(c.left).size(), 1u) << "a wait that found the thread ended logs nothing";
    }
}

// A thread that ends within its bound is joined and nothing is logged; no thread at all is no wait.
TEST_F(BoundedJoinTest, EndedOrAbsentThreadIsJoinedWithoutLog) {
    const uint64_t leftBefore = quorl::diag::ThreadsLeftRunning();
    std::atomic<int> ran{0};
    std::thread standard([&ran] { ran.fetch_add(1); });
    EXPECT_TRUE(JoinWithin(standard, quorl::diag::kWorkerCloseBoundMs, "test_ended_left_running"));
    EXPECT_FALSE(standard.joinable());
    UniqueKernelHandle kernel = quorl::common::StartWorkerThread([&ran] { ran.fetch_add(1); });
    ASSERT_TRUE(kernel);
    EXPECT_TRUE(JoinWithin(kernel, quorl::diag::kWorkerCloseBoundMs, "test_ended_left_running"));
    EXPECT_FALSE(kernel);
    EXPECT_EQ(ran.load(), 2);

    std::thread none;
    UniqueKernelHandle noHandle;
    EXPECT_TRUE(quorl::diag::ThreadEnded(none));
    EXPECT_TRUE(JoinWithin(none, 0, "test_ended_left_running"));
    EXPECT_TRUE(JoinWithin(noHandle, 0, "test_ended_left_running"));
    EXPECT_EQ(quorl::diag::ThreadsLeftRunning(), leftBefore);
    EXPECT_TRUE(Events("test_ended_left_running").empty());
}

}  // namespace
