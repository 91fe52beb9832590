/*
 * Checks the main window's timer handling on a bare window: which timer ids are taken, which
 * period the tick picks, and when a tick repaints. The window's procedure is DefWindowProcW, so a
 * timer message that comes off its queue does nothing, and a tick runs just when a test calls
 * HandleMainWindowTimer or RunMainTimerTick. Tests that pass their own time to the tick cross
 * whole seconds without waiting. What a tick did is read from the window's update region and from
 * tickBoostUntil, so both have to be cleared before the tick under test: Settle clears the first,
 * and the test sets the second to 0.
 */
#include "app/window/main_timer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/input/content_notices.h"
#include "app/input/list_drag_scroll.h"
#include "app/panes/window_ops/network_probe_queue.h"
#include "app/places/places_catalog.h"
#include "app/panes/tray.h"
#include "common/owned_payload.h"
#include "fs/network_path_probe.h"
#include "tests/app/place_probe_recorder.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

// A plain top-level window standing in for a main window: the tick only sets its timers and
// invalidates it.
class TickWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlMainTimerTest";
        // The class outlives a test, so for later tests in the same process this call fails and
        // the class from the first one serves. The result is not checked here; the assertion on
        // the window handle below covers it.
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"tick", WS_OVERLAPPEDWINDOW, 40, 40, 300, 200, nullptr,
                                  nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        state_.hwnd = window_;
        // The window already shows the content index's status line, so its first refresh is no news.
        state_.omnibar.contentStatusText = ContentIndexStatusText(state_);
    }
    void TearDown() override {
        // The state outlives the window, as the fixture's members are destroyed after TearDown, so
        // it must not keep a handle to a destroyed window.
        state_.hwnd = nullptr;
        if (window_ != nullptr) DestroyWindow(window_);
    }

    void Show() {
        // Shows the window without activating it, so a test run does not take the focus from
        // whatever the user is doing.
        ShowWindow(window_, SW_SHOWNOACTIVATE);
        UpdateWindow(window_);
    }
    // Handles whatever the system queued for the window, then leaves it with nothing to paint.
    void Settle() {
        MSG message{};
        while (PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        // Dispatching may leave part of the window invalid. Clearing the rest here means that an
        // update region seen later came from the tick.
        ValidateRect(window_, nullptr);
    }
    // Passing FALSE leaves the region as it is, so asking does not change the answer. A hidden
    // window gathers no update region, which is why the tests that use this call Show first.
    bool NeedsPaint() const { return GetUpdateRect(window_, nullptr, FALSE) != FALSE; }

    // A check that ran at `start` and found something changed since: the ticks before 2000 ms have
    // passed neither look nor repaint, the tick at 2000 ms repaints (and speeds the timer up for a
    // second), and the check after that finds nothing new.
    void ExpectRepaintOnlyTwoSecondsAfter(uint64_t start) {
        struct Step {
            const char* name;
            uint64_t now;
            bool repaint;
        } steps[] = {
            {"1999 ms later", start + 1999, false},
            {"2000 ms later", start + 2000, true},
            {"the check after", start + 4000, false},
        };
        for (const Step& step : steps) {
            Settle();
            // Without the reset, the deadline set at 2000 ms would still stand at the last step
            // and look like a new boost. With a start of 100000 the steps expect 0, then 103000
            // from the tick at 102000, then 0 again.
            state_.tickBoostUntil = 0;
            RunMainTimerTick(state_, window_, step.now);
            EXPECT_EQ(NeedsPaint(), step.repaint) << step.name;
            EXPECT_EQ(state_.tickBoostUntil, step.repaint ? step.now + 1000 : 0u) << step.name;
        }
    }
    // True when the timer was running; it is stopped either way.
    bool TimerWasRunning(UINT_PTR id) const { return KillTimer(window_, id) != FALSE; }

    AppState state_;
    HWND window_ = nullptr;
};

TEST_F(TickWindowTest, TimerIdsOfTheWindowAreHandledAndOthersAreNot) {
    struct Row {
        const char* name;
        UINT_PTR id;
        bool handled;
        bool stillRunning;
    } rows[] = {
        {"list-drag auto-scroll without a drag", kListDragScrollTimerId, true, false},
        {"network probe retry with an empty queue", kNetworkProbeRetryTimerId, true, false},
        {"a timer of another part of the window", 0x4850, false, true},
        {"an id nobody uses", 0x1234, false, true},
    };
    for (const Row& row : rows) {
        // A minute is far longer than the test runs, so the timer cannot fire by itself. Whether
        // it still exists afterwards depends on the handler alone.
        ASSERT_NE(SetTimer(window_, row.id, 60000, nullptr), 0u) << row.name;
        EXPECT_EQ(HandleMainWindowTimer(state_, window_, row.id), row.handled) << row.name;
        EXPECT_EQ(TimerWasRunning(row.id), row.stillRunning) << row.name;
    }
}

TEST_F(TickWindowTest, MainTimerIdRunsTheTick) {
    state_.detailsPanel = true;
    // Started well over 150 ms ago, so the next tick finishes the animation.
    StartDetailsPanelMotion(state_.detailsPanelMotion, GetTickCount64() - 5000);
    EXPECT_TRUE(HandleMainWindowTimer(state_, window_, kMainTimerId));
    // The finished motion is recognised by its cleared start tick, and the weight ends at 1
    // because the panel is switched on.
    EXPECT_EQ(state_.detailsPanelMotion.startTick, 0u);
    EXPECT_EQ(state_.detailsPanelMotion.weight, 1.0f);
}

// The boost set in the second step stays ahead for the rest of the test. That lets the hidden and
// minimized steps show that visibility outranks activity: 200 ms is expected where the boost alone
// gave 16.
TEST_F(TickWindowTest, PeriodFollowsVisibilityAndActivity) {
    Show();
    state_.tickBoostUntil = 0;
    RunMainTimerTick(state_, window_);
    EXPECT_EQ(state_.tickTimerPeriod, 100u) << "idle and visible";

    // As after a key press: the deadline lies ahead.
    state_.tickBoostUntil = GetTickCount64() + 600000;
    RunMainTimerTick(state_, window_);
    EXPECT_EQ(state_.tickTimerPeriod, 16u) << "boosted";

    ShowWindow(window_, SW_HIDE);
    RunMainTimerTick(state_, window_);
    EXPECT_EQ(state_.tickTimerPeriod, 200u) << "hidden, even while boosted";

    ShowWindow(window_, SW_SHOWMINNOACTIVE);
    // Skipping here still leaves the three periods above checked.
    if (!IsIconic(window_)) GTEST_SKIP() << "the window could not be minimized here; Windows minimizes it";
    RunMainTimerTick(state_, window_);
    EXPECT_EQ(state_.tickTimerPeriod, 200u) << "minimized, even while boosted";
}

TEST_F(TickWindowTest, TickThatChangedSomethingBoostsAndInvalidatesOnce) {
    Show();
    const uint64_t now = GetTickCount64();
    Settle();
    state_.tickBoostUntil = 0;
    RunMainTimerTick(state_, window_, now);
    EXPECT_FALSE(NeedsPaint()) << "a tick with nothing to do paints nothing";
    EXPECT_EQ(state_.tickBoostUntil, 0u);

    struct Row {
        const char* name;
        void (*arrange)(AppState& state, uint64_t now);
    } rows[] = {
        {"details panel animating",
         [](AppState& state, uint64_t at) {
             // The motion began 50 ms before the tick, inside its 150 ms, so the tick finds it
             // under way. Flipping the flag gives it a new end to move to.
             state.detailsPanel = !state.detailsPanel;
             StartDetailsPanelMotion(state.detailsPanelMotion, at - 50);
         }},
        {"folder sizes updated by the worker", [](AppState& state, uint64_t) { state.folderSizes->updated = true; }},
        {"folder sizes pending from another window",
         [](AppState& state, uint64_t) { state.folderSizesPending = true; }},
        {"panel offset away from its target", [](AppState& state, uint64_t) { state.panelOffset.offset = 40.0f; }},
    };
    for (const Row& row : rows) {
        uint64_t at = now + 10000;
        row.arrange(state_, at);
        // Settling comes after arranging, so an invalidation caused by the arrangement itself is
        // not taken for the tick's.
        Settle();
        state_.tickBoostUntil = 0;
        RunMainTimerTick(state_, window_, at);
        EXPECT_TRUE(NeedsPaint()) << row.name;
        // The deadline follows the time passed to the tick, not the system clock.
        EXPECT_EQ(state_.tickBoostUntil, at + 1000) << row.name;
        // Let whatever was arranged run out, so the next row starts from a quiet window.
        for (int i = 0; i < 200; ++i) RunMainTimerTick(state_, window_, at += 1000);
    }
    Settle();
    state_.tickBoostUntil = 0;
    // Each row's last tick is at now + 210000 (10000 plus 200 steps of 1000), so this time lies
    // beyond all of them.
    RunMainTimerTick(state_, window_, now + 900000);
    EXPECT_FALSE(NeedsPaint()) << "everything has settled";
}

// The window is never shown here, so the boost deadline tells whether a tick found something to
// do. The times are fixed numbers, which makes it exact: a tick at 50000 that takes the flag
// leaves 51000.
TEST_F(TickWindowTest, FolderSizeFlagIsTakenOnceAndNothingStaysPending) {
    state_.folderSizes->updated = true;
    RunMainTimerTick(state_, window_, 50000);
    EXPECT_FALSE(state_.folderSizes->updated.load()) << "taken by the tick";
    EXPECT_FALSE(state_.folderSizesPending) << "no view waits for sizes";
    EXPECT_EQ(state_.tickBoostUntil, 51000u);

    // With the old deadline of 51000 still in place, a tick that does nothing could not be told
    // from one that boosts.
    state_.tickBoostUntil = 0;
    RunMainTimerTick(state_, window_, 50100);
    EXPECT_EQ(state_.tickBoostUntil, 0u) << "the next tick has nothing to fill";

    // The pending flag is the process's: raised through one window, another window's tick fills.
    AppState other(state_.shared);
    other.folderSizesPending = true;
    EXPECT_TRUE(state_.folderSizesPending);
    RunMainTimerTick(state_, window_, 50200);
    EXPECT_EQ(state_.tickBoostUntil, 51200u);
    EXPECT_FALSE(other.folderSizesPending);
}

TEST_F(TickWindowTest, RemovedTrayFileRepaintsOnTheCheckTwoSecondsLater) {
    Show();
    test::TempDir folder;
    const std::wstring file = folder.Child(L"staged.txt");
    ASSERT_TRUE(test::WriteBytes(file, "s"));
    app::TrayGroup group;
    group.id = state_.tray.next_id++;
    for (const std::wstring& path : {file, std::wstring(L"\\\\quorl-no-such-server.invalid\\share\\d.txt")}) {
        app::TrayItem item;
        item.id = state_.tray.next_id++;
        item.path = path;
        // Both items start out as existing, so the first check finds no difference for the file.
        // The share's server name cannot be resolved, so looking it up would turn the item to
        // missing and cause a repaint that the test would notice.
        item.exists = true;
        group.items.push_back(std::move(item));
    }
    state_.tray.groups.push_back(std::move(group));

    const uint64_t start = GetTickCount64() + 100000;
    Settle();
    RunMainTimerTick(state_, window_, start);
    EXPECT_FALSE(NeedsPaint()) << "the file is there and the network item is not tested";
    // Deleted only after the tick at start has seen the file, so the removal is left for the check
    // two seconds later to find.
    ASSERT_TRUE(DeleteFileW(file.c_str()));

    ExpectRepaintOnlyTwoSecondsAfter(start);
}

TEST_F(TickWindowTest, RemovedPlaceFolderRepaintsOnThePassTwoSecondsLater) {
    Show();
    test::TempDir folder;
    const std::wstring place = folder.Child(L"place");
    ASSERT_TRUE(CreateDirectoryW(place.c_str(), nullptr));
    // Local places are asked of the system; every question is recorded, so that a question about
    // the share shows even though no server answers it.
    const test::PlaceProbeRecorder recorder(std::wstring_view(), {}, true);
    state_.placeSections.resize(1);
    for (const std::wstring& path : {place, std::wstring(L"\\\\quorl-no-such-server.invalid\\share")}) {
        app::PlaceItem item;
        item.path = path;
        state_.placeSections[0].items.push_back(item);
    }

    const uint64_t start = GetTickCount64() + 100000;
    Settle();
    RunMainTimerTick(state_, window_, start);
    EXPECT_FALSE(NeedsPaint()) << "the folder is there and the share is not looked up";
    ASSERT_TRUE(RemoveDirectoryW(place.c_str()));

    ExpectRepaintOnlyTwoSecondsAfter(start);
    EXPECT_FALSE(state_.placeSections[0].items[0].exists);
    EXPECT_TRUE(state_.placeSections[0].items[1].exists);
    for (const std::wstring& call : test::PlaceProbeRecorder::Calls()) {
        EXPECT_EQ(call.find(L"quorl-no-such-server"), std::wstring::npos);
    }
    // The passes run at start, 2000 ms and 4000 ms later; the tick at 1999 ms asks nothing. Each
    // pass puts two questions about the local folder and none about the share, and the removed
    // folder is still asked about in the last one.
    EXPECT_EQ(test::PlaceProbeRecorder::Calls().size(), 3u * 2u) << "three passes of a drive type and a lookup";
}

TEST_F(TickWindowTest, ProbeRetryTimerStartsTheQueuedProbeWhoseResultReachesTheWindow) {
    test::TempDir folder;
    state_.networkProbeQueue = {folder.Path()};
    SetTimer(window_, kNetworkProbeRetryTimerId, 60000, nullptr);
    ASSERT_TRUE(HandleMainWindowTimer(state_, window_, kNetworkProbeRetryTimerId));
    EXPECT_EQ(state_.networkProbeInFlight, folder.Path());
    EXPECT_TRUE(state_.networkProbeQueue.empty());
    EXPECT_FALSE(TimerWasRunning(kNetworkProbeRetryTimerId));
    // Indexing the map adds a 0 when the path is missing, so the check for a nonzero id also
    // proves that the probe was registered.
    const uint64_t id = state_.networkProbes.pending[folder.Path()];
    EXPECT_NE(id, 0u);

    // The probe thread posts its final answer to the window; the folder is local, so it answers.
    std::unique_ptr<fs::NetworkPathProbeResult> answer;
    const ULONGLONG deadline = GetTickCount64() + 30000;
    while (!answer && GetTickCount64() < deadline) {
        // Waits at most 100 ms at a time, so the loop gets back to its 30-second deadline even if
        // no message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG message{};
        while (PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) {
            // Other messages are removed and dropped without being dispatched, as the test needs
            // nothing but the probe's answer.
            if (message.message != AppMessage::NetworkPathProbeResult) continue;
            // Ownership of the posted record passes to this pointer, so a result that is not final
            // is freed at the end of the pass while the loop goes on waiting.
            auto result = TakeOwnedPayload<fs::NetworkPathProbeResult>(message.message, message.lParam);
            if (result && result->final) answer = std::move(result);
        }
    }
    ASSERT_NE(answer, nullptr);
    // The token equals the id stored as pending for the path, which ties the answer to the probe
    // that the timer started.
    EXPECT_EQ(answer->token, id);
    EXPECT_EQ(answer->path, folder.Path());
    EXPECT_NE(answer->state, fs::kProbeUnreachable);
}

}  // namespace
}  // namespace quorl
