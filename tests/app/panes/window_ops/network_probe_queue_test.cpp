/*
 * Checks the queue that probes network paths one after another, with a recording function in place
 * of the real probe start. A run takes the head of the queue into the in-flight slot, gives it an
 * id, notes that id as pending for the path and hands it to the starter along with the window that
 * is to get the answer. The slot has to be emptied before the next run starts anything. The queue,
 * the slot and the pending ids belong to the part that window states share, so the tests also run
 * them through several states and hand them over when a window closes.
 */
#include "app/panes/window_ops/network_probe_queue.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"

namespace quorl {
namespace {

// The arguments of one start, kept so that a test can compare the id and the window with what the
// queue recorded.
struct StartCall {
    HWND window;
    UINT message;
    std::wstring path;
    uint64_t id;
};

class NetworkProbeQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A message-only window is never shown, yet it can own the retry timer and be named as the
        // receiver of answers.
        window_ = CreateWindowExW(0, L"STATIC", L"probes", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        state_.hwnd = window_;
    }
    void TearDown() override {
        // A test that stops at a failed assertion may leave a host window set, so it is reset here
        // as well.
        state_.shared.hostWindow.hwnd = nullptr;
        state_.hwnd = nullptr;
        DestroyWindow(window_);
    }
    // A probe start that records its calls and answers `result`.
    NetworkProbeStarter Starter(bool result) {
        // The function writes into the fixture through the captured pointer, so it must not be
        // kept beyond the test.
        return [this, result](HWND window, UINT message, std::wstring path, uint64_t id) {
            calls_.push_back({window, message, std::move(path), id});
            return result;
        };
    }
    // KillTimer succeeds only if the timer existed, and it removes it. The answer can therefore be
    // read once per run, and the next row starts without a leftover timer.
    bool RetryTimerWasRunning() const { return KillTimer(window_, kNetworkProbeRetryTimerId) != FALSE; }

    AppState state_;
    HWND window_ = nullptr;
    std::vector<StartCall> calls_;
};

// In the last row the start is tried for b and fails: the slot is empty again, b is back in front
// of c, and the retry timer runs. In the first two rows the starter must not be called at all.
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
        // Rows without a start have no recorded call to examine.
        if (calls_.empty()) continue;
        EXPECT_EQ(calls_[0].path, row.queue.front()) << row.name;
        EXPECT_EQ(calls_[0].message, AppMessage::NetworkPathProbeResult) << row.name;
        EXPECT_EQ(calls_[0].window, window_) << row.name << ": no host window, so the window itself";
        // The failed start passes through here too: its path has a pending id although it is back
        // in the queue.
        const auto pending = state_.networkProbes.pending.find(row.queue.front());
        ASSERT_NE(pending, state_.networkProbes.pending.end()) << row.name;
        EXPECT_EQ(pending->second, calls_[0].id) << row.name;
    }
}

TEST_F(NetworkProbeQueueTest, IdsCountUpSkipZeroAndResultsGoToTheHostWindow) {
    HWND host = CreateWindowExW(0, L"STATIC", L"host", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    state_.shared.hostWindow.hwnd = host;
    // The first probe takes the largest id. Counting on wraps to 0, which is skipped, so the next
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
    // Both states are built on the same shared part, so a path pushed through one is seen by the
    // other, and so is the in-flight slot.
    AppState other(state_.shared);
    other.networkProbeQueue.push_back(L"\\\\a\\s");
    RunNextNetworkPathProbeWith(state_, Starter(true));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].path, L"\\\\a\\s");
    EXPECT_EQ(other.networkProbeInFlight, L"\\\\a\\s");
    EXPECT_TRUE(other.networkProbeQueue.empty());
    // While that probe runs, a path queued through this window waits.
    state_.networkProbeQueue.push_back(L"\\\\b\\s");
    // The slot still holds a, so this run starts nothing and the number of calls stays at 1.
    RunNextNetworkPathProbeWith(other, Starter(true));
    EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(NetworkProbeQueueTest, AProbeForAClosedWindowGoesBackToTheQueueAndRunsThroughAnother) {
    HWND closed = CreateWindowExW(0, L"STATIC", L"closed", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(closed, nullptr);
    AppState closing(state_.shared);
    closing.hwnd = closed;
    closing.networkProbeQueue = {L"\\\\a\\s", L"\\\\b\\s"};
    RunNextNetworkPathProbeWith(closing, Starter(true));
    ASSERT_EQ(calls_.size(), 1u);
    ASSERT_EQ(calls_[0].window, closed) << "without a host window the probe reports to the window that ran it";
    // Kept to show that the repeated probe gets a new id, which is how an answer to the old one
    // can be told apart.
    const uint64_t first_id = calls_[0].id;
    closing.hwnd = nullptr;
    DestroyWindow(closed);

    // The window that remains takes the queue over: the folder in flight is probed anew, through it.
    HandNetworkProbesOverWith(state_, closed, Starter(true));
    // At the handover a is in flight and b is queued. The slot's path returns to the front, giving
    // a, b, and the run that follows starts a through the remaining window and leaves b waiting.
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[1].path, L"\\\\a\\s");
    EXPECT_EQ(calls_[1].window, window_);
    EXPECT_NE(calls_[1].id, first_id);
    EXPECT_EQ(state_.networkProbeInFlight, L"\\\\a\\s");
    EXPECT_EQ(state_.networkProbes.pending.at(L"\\\\a\\s"), calls_[1].id) << "a late answer of the old probe is not taken";
    EXPECT_EQ(state_.networkProbeQueue, std::deque<std::wstring>{L"\\\\b\\s"});
}

// What counts is the window the probe reports to. If that is the host window, closing another
// window leaves the probe alone; if it is the closed window, the path is queued again and a start
// is tried at once.
TEST_F(NetworkProbeQueueTest, HandingOverKeepsAProbeThatReportsElsewhere) {
    const struct {
        const char* name;
        bool hostWindow;      // the probe reports to the host window
        bool startSucceeds;  // for the probe that the successor may start
        std::wstring inFlightAfter;
        std::deque<std::wstring> queueAfter;
        bool retryTimer;
    } rows[] = {
        {"a probe reporting to the host window stays in flight", true, true, L"\\\\a\\s", {L"\\\\b\\s"}, false},
        {"a probe of the closed window that cannot restart yet waits for the successor's retry", false, false, L"",
         {L"\\\\a\\s", L"\\\\b\\s"}, true},
    };
    for (const auto& row : rows) {
        calls_.clear();
        HWND host = CreateWindowExW(0, L"STATIC", L"host", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        HWND closed = CreateWindowExW(0, L"STATIC", L"closed", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(host, nullptr);
        ASSERT_NE(closed, nullptr);
        state_.shared.hostWindow.hwnd = row.hostWindow ? host : nullptr;
        AppState closing(state_.shared);
        closing.hwnd = closed;
        closing.networkProbeQueue = {L"\\\\a\\s", L"\\\\b\\s"};
        // This start succeeds in both rows, so a is in flight when the window closes; the row's
        // own result applies to the handover alone.
        RunNextNetworkPathProbeWith(closing, Starter(true));
        closing.hwnd = nullptr;
        DestroyWindow(closed);
        HandNetworkProbesOverWith(state_, closed, Starter(row.startSucceeds));
        EXPECT_EQ(state_.networkProbeInFlight, row.inFlightAfter) << row.name;
        EXPECT_EQ(state_.networkProbeQueue, row.queueAfter) << row.name;
        EXPECT_EQ(RetryTimerWasRunning(), row.retryTimer) << row.name;
        state_.shared.hostWindow.hwnd = nullptr;
        // The slot, the queue and the pending ids outlive the closing state, so they are emptied
        // before the next row.
        state_.networkProbeInFlight.clear();
        state_.networkProbeQueue.clear();
        state_.networkProbes.pending.clear();
        DestroyWindow(host);
    }
}

}  // namespace
}  // namespace quorl
