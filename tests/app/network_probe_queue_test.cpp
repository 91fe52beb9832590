#include "app/network_probe_queue.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/app_messages.h"
#include "app/app_state.h"

namespace quorl {
namespace {

struct StartCall {
    HWND window;
    UINT message;
    std::wstring path;
    uint64_t id;
};

class NetworkProbeQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // HWND_MESSAGE makes a window that is never shown but can still own timers.
        window_ = CreateWindowExW(0, L"STATIC", L"probes", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        state_.hwnd = window_;
    }
    void TearDown() override {
        // The handles are cleared before the window goes, because the state is destroyed only
        // after TearDown. The host handle is still set here if its test ended early at a fatal
        // assertion.
        state_.shared.hostWindow.hwnd = nullptr;
        state_.hwnd = nullptr;
        DestroyWindow(window_);
    }
    // A probe start that records its calls and answers `result`.
    NetworkProbeStarter Starter(bool result) {
        // A call is recorded even when the answer is false, which lets a test see the failed
        // attempt. The lambda holds the fixture's pointer and must not outlive it.
        return [this, result](HWND window, UINT message, std::wstring path, uint64_t id) {
            calls_.push_back({window, message, std::move(path), id});
            return result;
        };
    }
    // KillTimer succeeds only for an existing timer, so asking also stops it and a second question
    // would answer false.
    bool RetryTimerWasRunning() const { return KillTimer(window_, kNetworkProbeRetryTimerId) != FALSE; }

    AppState state_;
    HWND window_ = nullptr;
    std::vector<StartCall> calls_;
};

TEST_F(NetworkProbeQueueTest, OneProbeAtATimeAndAFailedStartKeepsItsTurn) {
    struct Row {
        const char* name;
        std::wstring inFlight;
        std::deque<std::wstring> queue;
        bool startSucceeds;
        bool startCalled;
        std::wstring inFlightAfter;
        std::deque<std::wstring> queueAfter;
        bool retryTimer;
    } rows[] = {
        {"nothing queued", L"", {}, true, false, L"", {}, false},
        {"a probe already in flight", L"\\\\a\\s", {L"\\\\b\\s"}, true, false, L"\\\\a\\s", {L"\\\\b\\s"}, false},
        {"head starts", L"", {L"\\\\b\\s", L"\\\\c\\s"}, true, true, L"\\\\b\\s", {L"\\\\c\\s"}, false},
        {"all places taken", L"", {L"\\\\b\\s", L"\\\\c\\s"}, false, true, L"", {L"\\\\b\\s", L"\\\\c\\s"}, true},
    };
    for (const Row& row : rows) {
        calls_.clear();
        state_.networkProbeInFlight = row.inFlight;
        state_.networkProbeQueue = row.queue;
        // A retry that was pending before must not survive a run that has nothing to retry.
        SetTimer(window_, kNetworkProbeRetryTimerId, 60000, nullptr);
        RunNextNetworkPathProbeWith(state_, Starter(row.startSucceeds));
        EXPECT_EQ(!calls_.empty(), row.startCalled) << row.name;
        EXPECT_EQ(state_.networkProbeInFlight, row.inFlightAfter) << row.name;
        EXPECT_EQ(state_.networkProbeQueue, row.queueAfter) << row.name;
        EXPECT_EQ(RetryTimerWasRunning(), row.retryTimer) << row.name;
        // Without a call there are no arguments to check, and front() on an empty queue would be
        // undefined.
        if (calls_.empty()) continue;
        EXPECT_EQ(calls_[0].path, row.queue.front()) << row.name;
        EXPECT_EQ(calls_[0].message, AppMessage::NetworkPathProbeResult) << row.name;
        EXPECT_EQ(calls_[0].window, window_) << row.name << ": no host window, so the window itself";
        // The third and fourth rows both start \\b\s and the pending map is not emptied between
        // them, so the entry must carry the id of the latest call. It is expected after a failed
        // start too.
        const auto pending = state_.networkProbes.pending.find(row.queue.front());
        ASSERT_NE(pending, state_.networkProbes.pending.end()) << row.name;
        EXPECT_EQ(pending->second, calls_[0].id) << row.name;
    }
}

TEST_F(NetworkProbeQueueTest, IdsCountUpSkipZeroAndResultsGoToTheHostWindow) {
    HWND host = CreateWindowExW(0, L"STATIC", L"host", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    state_.shared.hostWindow.hwnd = host;
    // The first probe takes the largest id, the counter wraps to 0, which is skipped, and the next
    // two get 1 and 2.
    state_.networkProbes.nextId = UINT64_MAX;
    state_.networkProbeQueue = {L"\\\\a\\s", L"\\\\b\\s", L"\\\\c\\s"};
    const uint64_t expected[] = {UINT64_MAX, 1, 2};
    for (uint64_t id : expected) {
        RunNextNetworkPathProbeWith(state_, Starter(true));
        // The result handler frees the slot; here the slot is freed by hand.
        state_.networkProbeInFlight.clear();
        ASSERT_FALSE(calls_.empty());
        EXPECT_EQ(calls_.back().id, id);
        EXPECT_EQ(calls_.back().window, host);
    }
    EXPECT_TRUE(state_.networkProbeQueue.empty());
    state_.shared.hostWindow.hwnd = nullptr;
    DestroyWindow(host);
}

TEST_F(NetworkProbeQueueTest, QueueIsTheProcessOneWhicheverWindowRunsIt) {
    // Built on the first state's shared part, so a path queued through one state is started
    // through the other.
    AppState other(state_.shared);
    other.networkProbeQueue.push_back(L"\\\\a\\s");
    RunNextNetworkPathProbeWith(state_, Starter(true));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].path, L"\\\\a\\s");
    EXPECT_EQ(other.networkProbeInFlight, L"\\\\a\\s");
    EXPECT_TRUE(other.networkProbeQueue.empty());
    // While that probe runs, a path queued through this window waits.
    state_.networkProbeQueue.push_back(L"\\\\b\\s");
    RunNextNetworkPathProbeWith(other, Starter(true));
    EXPECT_EQ(calls_.size(), 1u);
}

}  // namespace
}  // namespace quorl
