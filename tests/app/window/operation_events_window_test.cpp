// Main windows created in this process: the operation events reach the window that shows the
// progress, and the progress display follows the window the user activates.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "app/commands/operation_results.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "app/window/operation_events.h"
#include "app/window/window_registry.h"
#include "ops/ops_manager.h"
#include "tests/app/first_window_fixture.h"

namespace quorl {
namespace {

// The first window of the fixture, and a second one created directly with its own state on the
// first one's shared record; that state is not in the further windows' list, so the fixture's
// tear-down would not close it.
class OperationProgressWindowTest : public test::FirstWindowTest {
protected:
    void TearDown() override {
        // The second state refers to the first one's shared record: its window goes, and what that
        // posts is handled, before the first window and state.
        if (second_ != nullptr && second_->hwnd != nullptr && IsWindow(second_->hwnd)) DestroyWindow(second_->hwnd);
        Pump();
        second_.reset();
        test::FirstWindowTest::TearDown();
    }

    HWND OpenSecond() {
        second_ = std::make_unique<AppState>(first_->shared);
        return CreateWindowExW(kMainWindowExStyle, kMainWindowClass, kMainWindowTitle, kMainWindowStyle, 60, 60, 900,
                               640, nullptr, nullptr, GetModuleHandleW(nullptr), second_.get());
    }

    static bool ShowsProgress(const AppState& state) {
        return state.operationWindow && state.operationWindow->IsVisible();
    }

    std::unique_ptr<AppState> second_;
};

TEST_F(OperationProgressWindowTest, ActivatingAnotherWindowWhileACopyRunsMovesTheProgressThere) {
    const HWND first = first_->hwnd;
    ASSERT_NE(first, nullptr);
    const HWND second = OpenSecond();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first_->ops.ownerWindow.load(), first) << "the first window shows the progress";

    // A copy that asks for administrator permission opens the progress window by itself.
    ops::OpStatus status;
    status.active = true;
    status.phase = ops::kPhaseRunning;
    status.authorizationState = 1;
    status.title = L"Copying";
    status.percent = 40;
    status.taskSeq = 3;
    first_->ops.Update([&status](ops::OpStatus& published) { published = status; });
    // The status change posts the operation events to the owner window.
    Pump();
    ASSERT_TRUE(ShowsProgress(*first_));
    EXPECT_FALSE(ShowsProgress(*second_));

    SendMessageW(second, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(first_->ops.ownerWindow.load(), second);
    EXPECT_TRUE(ShowsProgress(*second_));
    EXPECT_FALSE(ShowsProgress(*first_));
    EXPECT_EQ(second_->operationResult.lastTask, 3u) << "the state of the presentation moves along";

    // Activating the window that shows it already changes nothing; from now on the second window
    // presents the results: the finished copy's window closes there once its linger has passed.
    SendMessageW(second, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(ShowsProgress(*second_));
    ops::OpStatus finished;
    finished.phase = ops::kPhaseFinished;
    finished.taskSeq = 3;
    first_->ops.Update([&finished](ops::OpStatus& published) { published = finished; });
    // Presented at once rather than through the posted events, so that no tick of a slow machine
    // lets the linger pass before the window is looked at.
    ShowOperationResult(*first_, true);
    ASSERT_TRUE(ShowsProgress(*second_));
    ASSERT_NE(second_->operationResult.finishedSince, 0);
    EXPECT_EQ(first_->operationResult.finishedSince, 0) << "the first window presents nothing now";
    second_->operationResult.finishedSince -= kFinishedWindowLingerNs;
    ShowOperationResult(*first_, false);
    EXPECT_FALSE(ShowsProgress(*second_)) << "a call in another window is presented by the notify window";

    // Closing the window that shows the progress hands it to the one that stays.
    status.taskSeq = 4;
    first_->ops.Update([&status](ops::OpStatus& published) { published = status; });
    Pump();
    ASSERT_TRUE(ShowsProgress(*second_));
    DestroyWindow(second);
    EXPECT_EQ(first_->ops.ownerWindow.load(), first);
    EXPECT_TRUE(ShowsProgress(*first_));
}

TEST_F(OperationProgressWindowTest, AskingForTheProgressShowsItInTheWindowAskedAndOnlyWhenThereIsSomethingToShow) {
    const HWND first = first_->hwnd;
    ASSERT_NE(first, nullptr);
    const HWND second = OpenSecond();
    ASSERT_NE(second, nullptr);
    Pump();
    // Nothing ran and nothing is to be told: no window is made for it.
    ShowOperationWindow(*second_);
    EXPECT_FALSE(ShowsProgress(*second_));
    EXPECT_FALSE(ShowsProgress(*first_));

    // A finished copy's result, shown by nobody, comes up in the window the user asked in, which
    // now shows the progress.
    ops::OpStatus finished;
    finished.phase = ops::kPhaseFinished;
    finished.title = L"Copy a.txt completed";
    finished.taskSeq = 9;
    first_->ops.Update([&finished](ops::OpStatus& published) { published = finished; });
    Pump();
    ASSERT_FALSE(ShowsProgress(*first_)) << "an idle manager's result is not shown unasked";
    first_->operationResult.handledTask = 9;
    ShowOperationWindow(*second_);
    EXPECT_EQ(first_->ops.ownerWindow.load(), second);
    EXPECT_TRUE(ShowsProgress(*second_));
    EXPECT_FALSE(ShowsProgress(*first_));
    EXPECT_EQ(second_->operationResult.handledTask, 0u) << "asked for, a dismissed operation's window shows again";
    EXPECT_TRUE(second_->operationResult.pinned);
}

TEST_F(OperationProgressWindowTest, RecordsQueuedByTheManagerReachTheWindowThroughItsMessage) {
    ASSERT_NE(first_->hwnd, nullptr);
    first_->cutPaths = {L"C:\\w\\a"};
    ops::AffectedPathRecord record;
    record.seq = 4;
    record.type = ops::OpType::Move;
    record.sources = {L"C:\\w\\a"};
    record.targets = {L"C:\\v\\a"};
    first_->ops.QueueOperationPaths(record);
    Pump();
    EXPECT_TRUE(first_->ops.TakeOperationPaths().empty());
    EXPECT_TRUE(first_->cutPaths.empty());
}

}  // namespace
}  // namespace quorl
