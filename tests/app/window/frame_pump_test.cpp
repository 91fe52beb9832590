#include "app/window/frame_pump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/window/app_messages.h"
#include "app/window/main_window.h"

namespace quorl {
namespace {

class FramePumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = CreateWindowExW(0, L"STATIC", L"pump", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        pump_.Stop();
        DestroyWindow(window_);
    }
    // Removes the queued ticks and returns how many there were.
    int TakeTicks() {
        int count = 0;
        MSG message{};
        while (PeekMessageW(&message, window_, AppMessage::FrameTick, AppMessage::FrameTick, PM_REMOVE)) ++count;
        return count;
    }
    // Waits up to `ms` for a tick without taking it.
    bool TickArrives(DWORD ms) {
        const uint64_t until = GetTickCount64() + ms;
        MSG message{};
        while (GetTickCount64() < until) {
            if (PeekMessageW(&message, window_, AppMessage::FrameTick, AppMessage::FrameTick, PM_NOREMOVE)) return true;
            Sleep(5);
        }
        return false;
    }
    HWND window_ = nullptr;
    FramePump pump_;
};

TEST_F(FramePumpTest, StopWithoutStartAndTwiceDoesNothing) {
    pump_.Stop();
    EXPECT_FALSE(pump_.Running());
    ASSERT_TRUE(pump_.Start(window_, AppMessage::FrameTick));
    EXPECT_TRUE(pump_.Start(window_, AppMessage::FrameTick)) << "a second start reports the running pump";
    pump_.Stop();
    pump_.Stop();
    EXPECT_FALSE(pump_.Running());
    EXPECT_FALSE(pump_.wakeEvent);
}

TEST_F(FramePumpTest, AsleepUntilWokenAndAtMostOneTickQueued) {
    ASSERT_TRUE(pump_.Start(window_, AppMessage::FrameTick));
    EXPECT_FALSE(TickArrives(100)) << "a pump that was never woken posts nothing";
    pump_.Wake();
    ASSERT_TRUE(TickArrives(2000));
    // The window does not take the tick for a while: no second one is queued behind it.
    Sleep(150);
    EXPECT_EQ(TakeTicks(), 1);
    // Taking the tick lets the next one come within a frame or so.
    pump_.tickPending.store(false, std::memory_order_release);
    EXPECT_TRUE(TickArrives(1000));
    EXPECT_EQ(TakeTicks(), 1);
    // The window goes idle: no tick until the next Wake.
    pump_.awake.store(false);
    pump_.tickPending.store(false, std::memory_order_release);
    Sleep(60);
    TakeTicks();  // one may have been in flight when the flag was cleared
    EXPECT_FALSE(TickArrives(150));
    pump_.Wake();
    EXPECT_TRUE(TickArrives(1000));
}

TEST_F(FramePumpTest, TheEndOfAnAnimatingFrameWakesASleepingPump) {
    const struct {
        const char* name;
        bool started;
        bool animating;
        bool tick;
    } rows[] = {
        {"asleep and animating: woken", true, true, true},
        {"asleep and still: stays asleep", true, false, false},
        {"never started: nothing to wake", false, true, false},
    };
    for (const auto& row : rows) {
        if (row.started) {
            ASSERT_TRUE(pump_.Start(window_, AppMessage::FrameTick)) << row.name;
        }
        ASSERT_FALSE(pump_.awake.load()) << row.name << ": the pump sleeps before the frame ends";
        WakePumpAfterFrame(pump_, row.animating);
        EXPECT_EQ(pump_.awake.load(), row.tick) << row.name;
        if (row.tick) {
            EXPECT_TRUE(TickArrives(2000)) << row.name;
        }
        pump_.Stop();
        TakeTicks();
    }
}

TEST_F(FramePumpTest, WakesFromAnotherThreadDuringStopLeaveItStoppedAndAsleep) {
    std::atomic<bool> done{false};
    std::thread waker([this, &done] {
        while (!done.load()) pump_.Wake();
    });
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(pump_.Start(window_, AppMessage::FrameTick)) << round;
        pump_.Stop();
        EXPECT_FALSE(pump_.Running()) << round;
        EXPECT_FALSE(pump_.wakeEvent) << round;
        // A Wake that came between the stop signal and the join must not carry over into the next
        // start, which would then tick without being asked.
        EXPECT_FALSE(pump_.awake.load()) << round;
        TakeTicks();
    }
    done.store(true);
    waker.join();
}

TEST_F(FramePumpTest, StopReturnsWhileThePumpSleeps) {
    ASSERT_TRUE(pump_.Start(window_, AppMessage::FrameTick));
    pump_.Wake();
    pump_.Stop();
    EXPECT_FALSE(pump_.thread.joinable());
}

}  // namespace
}  // namespace quorl
