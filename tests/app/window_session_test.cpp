#include "app/window_session.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/window_registry.h"

namespace {

using quorl::AppState;

// The windows destroyed so far, in the order their WM_DESTROY arrived.
std::vector<HWND> g_destroyed;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) g_destroyed.push_back(window);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Two plain windows with a state each against one shared record, registered as main windows are.
class CloseRequestTest : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &RecordingProc;
        g_destroyed.clear();
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlCloseRequestTest";
        RegisterClassW(&wc);
        first_ = std::make_unique<AppState>();
        second_ = std::make_unique<AppState>(first_->shared);
        for (AppState* state : {first_.get(), second_.get()}) {
            state->hwnd = CreateWindowExW(0, wc.lpszClassName, L"close", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150,
                                          nullptr, nullptr, wc.hInstance, nullptr);
            ASSERT_NE(state->hwnd, nullptr);
            quorl::RegisterWindow(state->hwnd, state);
        }
    }

    void TearDown() override {
        for (AppState* state : {first_.get(), second_.get()}) {
            if (state->hwnd != nullptr && IsWindow(state->hwnd)) DestroyWindow(state->hwnd);
            quorl::UnregisterWindow(state->hwnd);
        }
        second_.reset();
        first_.reset();
    }

    std::unique_ptr<AppState> first_;
    std::unique_ptr<AppState> second_;
};

TEST_F(CloseRequestTest, ClosingOneOfTwoWindowsDestroysOnlyThatWindow) {
    const HWND first = first_->hwnd;
    const HWND second = second_->hwnd;
    quorl::HandleCloseRequest(*second_);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_TRUE(IsWindow(first)) << "the other window stays open";
}

TEST_F(CloseRequestTest, TheLastWindowIsDestroyedEvenWhenTheProgramShouldKeepRunning) {
    // Without a notification-area icon a window hidden on close could never be shown again.
    first_->settings.keep_running_on_close = true;
    quorl::UnregisterWindow(second_->hwnd);
    const HWND last = first_->hwnd;
    quorl::HandleCloseRequest(*first_);
    EXPECT_FALSE(IsWindow(last));
}

TEST_F(CloseRequestTest, AStateWithoutAWindowIsLeftAlone) {
    const HWND first = first_->hwnd;
    AppState detached(first_->shared);
    quorl::HandleCloseRequest(detached);
    EXPECT_TRUE(IsWindow(first));
    EXPECT_TRUE(IsWindow(second_->hwnd));
}

TEST_F(CloseRequestTest, ExitDestroysEveryWindowAndMarksTheProcessAsClosing) {
    const HWND first = first_->hwnd;
    const HWND second = second_->hwnd;
    quorl::HandleCloseRequest(*first_);  // not the last one: only this window goes
    ASSERT_FALSE(IsWindow(first));
    quorl::UnregisterWindow(first);
    first_->hwnd = nullptr;
    quorl::ExitAllWindows(*second_);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_TRUE(second_->shared.closingAll);
}

TEST_F(CloseRequestTest, ExitDestroysTheOtherWindowsBeforeItsOwn) {
    const HWND first = first_->hwnd;
    const HWND second = second_->hwnd;
    // second_ registered last, so it is the front window; exiting from the back one (first_) must
    // still destroy first_ last.
    quorl::ExitAllWindows(*first_);
    EXPECT_EQ(g_destroyed, (std::vector<HWND>{second, first}));
}

}  // namespace
