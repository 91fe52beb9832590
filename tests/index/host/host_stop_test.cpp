/*
 * Checks the two parts of a host's stop: a run flag that code polls and an event that threads wait
 * on. RequestStop clears the flag and sets the event, while ClearRunFlag touches the flag alone.
 * The later tests cover the awkward orders: a request before the event exists, after it is closed,
 * and from several threads during the close.
 */
#include "index/host/host_stop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace quorl::index {
namespace {

// A zero timeout polls without blocking. On an auto-reset event the poll itself would clear the
// signal, which is why the first test calls this twice.
bool IsSet(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

TEST(HostStop, ARequestClearsTheRunFlagAndSetsTheEvent) {
    HostStop stop;
    EXPECT_FALSE(stop.IsRunning());
    stop.Start();
    ASSERT_TRUE(stop.CreateStopEvent());
    ASSERT_NE(stop.StopEvent(), nullptr);
    EXPECT_TRUE(stop.IsRunning());
    EXPECT_FALSE(stop.StopSignalled()) << "the event starts clear";

    stop.RequestStop();
    EXPECT_FALSE(stop.IsRunning());
    EXPECT_TRUE(stop.StopSignalled());
    EXPECT_TRUE(IsSet(stop.StopEvent())) << "manual reset: a wait does not clear it";
    EXPECT_TRUE(IsSet(stop.StopEvent()));
    stop.CloseStopEvent();
    EXPECT_EQ(stop.StopEvent(), nullptr);
    EXPECT_FALSE(stop.StopSignalled());
}

TEST(HostStop, TheQuitMessageClearsOnlyTheRunFlag) {
    HostStop stop;
    stop.Start();
    ASSERT_TRUE(stop.CreateStopEvent());
    stop.ClearRunFlag();
    EXPECT_FALSE(stop.IsRunning());
    EXPECT_FALSE(stop.StopSignalled());
}

TEST(HostStop, AStopBeforeTheEventExistsLeavesTheEventSet) {
    HostStop stop;
    stop.Start();
    stop.RequestStop();
    EXPECT_FALSE(stop.StopSignalled()) << "no event yet";
    // Creating the event has to take the earlier request into account, or a thread that waits on
    // it would sleep through the stop.
    ASSERT_TRUE(stop.CreateStopEvent());
    EXPECT_TRUE(stop.StopSignalled()) << "a wait begun now must end at once";
}

TEST(HostStop, ARequestAfterTheCloseSetsNoOtherObject) {
    HostStop stop;
    stop.Start();
    ASSERT_TRUE(stop.CreateStopEvent());
    const HANDLE closed = stop.StopEvent();
    stop.CloseStopEvent();
    // The system hands out a closed handle's value again, often to the next object made.
    const common::UniqueKernelHandle other(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(other);
    stop.RequestStop();
    EXPECT_FALSE(stop.IsRunning());
    // If the stop kept the closed handle's value and set it, a reused value would signal this
    // unrelated event.
    EXPECT_FALSE(IsSet(other.Get())) << (other.Get() == closed ? "the value was reused" : "another value");
}

TEST(HostStop, RequestsFromManyThreadsDuringTheCloseAllReturn) {
    HostStop stop;
    stop.Start();
    ASSERT_TRUE(stop.CreateStopEvent());
    // Copied before the close, because StopEvent returns null afterwards.
    const HANDLE event = stop.StopEvent();
    // Holds the eight threads back until they have been created, so that their requests overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            for (int n = 0; n < 1000; ++n) stop.RequestStop();
        });
    }
    go.store(true);
    // The shutdown waits for the first request, then closes while the others keep coming.
    ASSERT_EQ(WaitForSingleObject(event, 60000), WAIT_OBJECT_0);
    stop.CloseStopEvent();
    for (std::thread& thread : threads) thread.join();
    EXPECT_FALSE(stop.IsRunning());
    EXPECT_EQ(stop.StopEvent(), nullptr);
}

}  // namespace
}  // namespace quorl::index
