// Main windows created in this process: the operation events reach the window that shows the
// progress, and the progress display follows the window the user activates.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "app/app_messages.h"
#include "app/app_state.h"
#include "app/main_window.h"
#include "app/operation_events.h"
#include "app/window_registry.h"
#include "ops/ops_manager.h"

namespace quorl {
namespace {

class OperationProgressWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMainWindowClass(GetModuleHandleW(nullptr), nullptr, nullptr);
        first_ = std::make_unique<AppState>();
        first_->testInstance = true;
        first_->launch.testInstance = true;
    }

    void TearDown() override {
        for (AppState* state : {second_.get(), first_.get()}) {
            if (state != nullptr && state->hwnd != nullptr && IsWindow(state->hwnd)) DestroyWindow(state->hwnd);
        }
        Pump();
        second_.reset();
        first_.reset();
    }

    static HWND Create(AppState& state) {
        return CreateWindowExW(kMainWindowExStyle, kMainWindowClass, kMainWindowTitle, kMainWindowStyle, 60, 60, 900,
                               640, nullptr, nullptr, GetModuleHandleW(nullptr), &state);
    }

    static void Pump() {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message != WM_QUIT) DispatchMessageW(&message);
        }
    }

    static bool ShowsProgress(const AppState& state) {
        return state.operationWindow && state.operationWindow->window.Get() != nullptr &&
               IsWindowVisible(state.operationWindow->window.Get());
    }

    std::unique_ptr<AppState> first_;
    std::unique_ptr<AppState> second_;
};

TEST_F(OperationProgressWindowTest, ActivatingAnotherWindowWhileACopyRunsMovesTheProgressThere) {
    const HWND first = Create(*first_);
    ASSERT_NE(first, nullptr);
    second_ = std::make_unique<AppState>(first_->shared);
    const HWND second = Create(*second_);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first_->ops.ownerWindow.load(), first) << "the first window shows the progress";

    ops::OpStatus status;
    status.running = true;
    status.title = L"Copying";
    status.percent = 40;
    first_->ops.SetStatus(status);
    // The status change posts the operation events to the owner window.
    Pump();
    ASSERT_TRUE(ShowsProgress(*first_));
    EXPECT_FALSE(ShowsProgress(*second_));

    SendMessageW(second, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(first_->ops.ownerWindow.load(), second);
    EXPECT_TRUE(ShowsProgress(*second_));
    EXPECT_FALSE(ShowsProgress(*first_));

    // Activating the window that shows it already changes nothing; the end of the operations hides it.
    SendMessageW(second, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(ShowsProgress(*second_));
    first_->ops.SetStatus(ops::OpStatus{});
    Pump();
    EXPECT_FALSE(ShowsProgress(*second_));

    // Closing the window that shows the progress hands it to the one that stays.
    first_->ops.SetStatus(status);
    Pump();
    ASSERT_TRUE(ShowsProgress(*second_));
    DestroyWindow(second);
    EXPECT_EQ(first_->ops.ownerWindow.load(), first);
    EXPECT_TRUE(ShowsProgress(*first_));
}

TEST_F(OperationProgressWindowTest, RecordsQueuedByTheManagerReachTheWindowThroughItsMessage) {
    const HWND window = Create(*first_);
    ASSERT_NE(window, nullptr);
    first_->cutPaths = {L"C:\\w\\a"};
    ops::OperationPathRecord record;
    record.operation = 4;
    record.type = static_cast<uint32_t>(ops::OpType::Move);
    record.sources = {L"C:\\w\\a"};
    record.targets = {L"C:\\v\\a"};
    first_->ops.QueueOperationPaths(record);
    Pump();
    EXPECT_TRUE(first_->ops.TakeOperationPaths().empty());
    EXPECT_TRUE(first_->cutPaths.empty());
}

}  // namespace
}  // namespace quorl
