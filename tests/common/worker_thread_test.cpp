#include "common/worker_thread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using quorl::common::StartDetachedThread;
using quorl::common::StartWorkerThread;
using quorl::common::UniqueKernelHandle;

// Many short workers started at once from several threads: the load under which a std::thread
// detached while it ends lost its body or ran it on a freed state.
constexpr int kStarters = 4;
constexpr int kWorkersPerStarter = 250;
constexpr int kWorkers = kStarters * kWorkersPerStarter;

// What every worker of a round shares: how often each body ran, and how many records are still alive.
struct Round {
    std::array<std::atomic<int>, kWorkers> runs{};
    std::atomic<int> alive{kWorkers};
    UniqueKernelHandle all_freed{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// The record a worker owns; its destruction is counted, the last one signals the round.
class Record {
public:
    Record(Round& round, int index) : round_(round), index_(index) {}
    ~Record() {
        if (round_.alive.fetch_sub(1) == 1) SetEvent(round_.all_freed.Get());
    }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    void Run() { round_.runs[static_cast<size_t>(index_)].fetch_add(1); }

private:
    Round& round_;
    int index_;
};

TEST(WorkerThreadTest, ManyDetachedWorkersStartedAtOnceEachRunTheirOwnBodyOnceAndFreeIt) {
    Round round;
    ASSERT_TRUE(round.all_freed);
    std::atomic<int> not_started{0};
    std::vector<std::thread> starters;
    for (int s = 0; s < kStarters; ++s) {
        starters.emplace_back([&round, &not_started, s] {
            for (int i = 0; i < kWorkersPerStarter; ++i) {
                auto record = std::make_unique<Record>(round, s * kWorkersPerStarter + i);
                // A move-only body: the worker alone owns the record once it exists.
                if (!StartDetachedThread([owned = std::move(record)] { owned->Run(); })) not_started.fetch_add(1);
            }
        });
    }
    for (std::thread& starter : starters) starter.join();
    ASSERT_EQ(not_started.load(), 0) << "last error " << GetLastError();
    // Every record is freed by its worker, so the round ends when the last worker let its record go.
    ASSERT_EQ(WaitForSingleObject(round.all_freed.Get(), 30000), WAIT_OBJECT_0)
        << round.alive.load() << " records never freed";
    int wrong = 0;
    for (int i = 0; i < kWorkers; ++i) {
        if (round.runs[static_cast<size_t>(i)].load() != 1) {
            ++wrong;
            ADD_FAILURE() << "worker " << i << " ran " << round.runs[static_cast<size_t>(i)].load() << " times";
            if (wrong >= 5) break;
        }
    }
}

TEST(WorkerThreadTest, AKeptWorkerEndsItsThreadAfterItsBodyAndFreesTheBody) {
    const auto seen = std::make_shared<int>(0);
    UniqueKernelHandle thread = StartWorkerThread([mine = seen] { *mine = 7; });
    ASSERT_TRUE(thread);
    ASSERT_EQ(WaitForSingleObject(thread.Get(), 30000), WAIT_OBJECT_0);
    EXPECT_EQ(*seen, 7);
    // The body's own copy of the pointer went with the body.
    EXPECT_EQ(seen.use_count(), 1);
}

}  // namespace
