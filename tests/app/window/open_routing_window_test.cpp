// Open requests routed among real main windows of this process: bursts in each mode, a shown path,
// a location loading in two windows, screenshot runs, and the input record the decisions read.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/window/open_routing.h"
#include "app/input/omnibar_edit.h"
#include "app/panes/window_ops/tab_commands.h"
#include "core/ui_language.h"
#include "tests/app/window/routing_window_fixture.h"
#include "tests/app/shown_window.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using OpenRoutingWindowTest = test::RoutingWindowTest;
using test::kT;
using test::kThisPc;

TEST_F(OpenRoutingWindowTest, ThreePathsWithin500MsInEachMode) {
    const struct {
        const char* name;
        int32_t mode;
        const char* first;
        // The strip of the further window; empty when none was made.
        const char* other;
        uint8_t notice;
    } rows[] = {
        // The first becomes a tab beside C:\, the second takes that tab out into a new window and
        // opens there, the third follows it.
        {"automatic", 0, "C:", "a,b,c", 1},
        {"always in the most recent window", 1, "C:,a,b,c", "", 0},
        {"always a new window", 2, "C:", "a,b,c", 0},
    };
    for (const auto& row : rows) {
        Reset(row.mode);
        AppState* last = nullptr;
        for (size_t i = 0; i < 3; ++i) last = RouteOpenRequestAt(*first_, folders_[i], kT + 100 * i);
        EXPECT_EQ(Strip(*first_), row.first) << row.name;
        AppState* other = Other();
        if (row.other[0] == '\0') {
            EXPECT_EQ(other, nullptr) << row.name;
            EXPECT_EQ(last, first_.get()) << row.name;
        } else {
            ASSERT_NE(other, nullptr) << row.name;
            EXPECT_EQ(Strip(*other), row.other) << row.name;
            EXPECT_EQ(last, other) << row.name;
            EXPECT_EQ(LiveWindowStateCount(), 1u) << row.name;
        }
        const PendingWindowNotice& notice = first_->shared.routing.notice;
        EXPECT_EQ(notice.kind, row.notice) << row.name;
        if (row.notice == 1) {
            EXPECT_EQ(notice.window, other->hwnd) << row.name;
            EXPECT_EQ(notice.otherWindow, first_->hwnd) << row.name;
            EXPECT_TRUE(other->toast.visible) << row.name;
            EXPECT_EQ(test::Narrow(other->toast.title), test::Narrow(ui::LocalizedString(2596))) << row.name;
        }
    }
}

TEST_F(OpenRoutingWindowTest, AShownPathIsOnlyActivatedAndStartsNoBurst) {
    Reset(2);
    AppState* other = RouteOpenRequestAt(*first_, folders_[0], kT);
    ASSERT_NE(other, first_.get());
    ASSERT_EQ(other, Other());
    OpenInNewTab(*first_, folders_[1]);
    ActivateTab(*first_, 0);
    first_->shared.routing = {};
    // Shown in the first window, which is not the front one, in mode 2.
    EXPECT_EQ(RouteOpenRequestAt(*first_, L"\"" + folders_[1] + L"\"", kT + 1000), first_.get());
    EXPECT_EQ(Strip(*first_), "C:,b");
    EXPECT_EQ(first_->tabs.active_tab, 1u);
    EXPECT_EQ(Strip(*other), "a");
    EXPECT_EQ(first_->shared.routing.memory, RouteMemory{});
    EXPECT_EQ(first_->shared.routing.lastTargetWindow, nullptr);
    EXPECT_EQ(LiveWindowStateCount(), 1u);
}

// The listing pool serves every window: a second window that asks for the folder the first one is
// still loading shares that request instead of replacing it, so both panes get their rows.
TEST_F(OpenRoutingWindowTest, ALocationLoadingInOneWindowAndOpenedInAnotherLoadsInBoth) {
    Reset(2);
    ResetToSingleTab(*first_, std::wstring());
    ASSERT_TRUE(first_->activePane->loading);
    ASSERT_NE(first_->activePane->requested_generation, 0u);
    AppState* target = RouteOpenRequestAt(*first_, kThisPc, kT);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target, first_.get());
    const auto loaded = [](const AppState& window) {
        return window.activePane != nullptr && !window.activePane->loading && window.activePane->listing != nullptr;
    };
    EXPECT_TRUE(test::PumpMessagesUntil([&] { return loaded(*first_) && loaded(*target); }, 10000))
        << "first window loading " << first_->activePane->loading << ", second " << target->activePane->loading;
}

TEST_F(OpenRoutingWindowTest, AScreenshotRunOpensEveryPathInTheReceivingWindow) {
    Reset(2);
    first_->launch.shot = true;
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(RouteOpenRequestAt(*first_, folders_[i], kT + 10 * i), first_.get());
    first_->launch.shot = false;
    EXPECT_EQ(Other(), nullptr);
    EXPECT_EQ(Strip(*first_), "C:,a,b");
}

TEST_F(OpenRoutingWindowTest, InputRunsAreInputsCloserThan1500Ms) {
    const HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, first_->hwnd, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(child, nullptr);
    const HWND stranger = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                          GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(stranger, nullptr);
    const struct {
        const char* name;
        HWND window;
        UINT message;
        uint64_t tick;
        uint64_t lastInput;
        uint64_t runStart;
    } rows[] = {
        {"a mouse move is no input", first_->hwnd, WM_MOUSEMOVE, 1000, 0, 0},
        {"first input: no run before it", first_->hwnd, WM_KEYDOWN, 10000, 10000, 0},
        {"1000 ms later: the same run", child, WM_LBUTTONDOWN, 11000, 11000, 0},
        {"1600 ms later: a new run after the last input", first_->hwnd, WM_MOUSEWHEEL, 12600, 12600, 11000},
        {"exactly 1500 ms later: the same run", first_->hwnd, WM_NCLBUTTONDOWN, 14100, 14100, 11000},
        {"a window of no registered window", stranger, WM_KEYDOWN, 30000, 14100, 11000},
        {"no window at all", nullptr, WM_KEYDOWN, 30000, 14100, 11000},
        {"a key up is no input", first_->hwnd, WM_KEYUP, 30000, 14100, 11000},
        {"a horizontal wheel after a pause", child, WM_MOUSEHWHEEL, 40000, 40000, 14100},
    };
    first_->lastInputTick = 0;
    first_->inputRunStart = 0;
    for (const auto& row : rows) {
        MSG message{};
        message.hwnd = row.window;
        message.message = row.message;
        RecordWindowInput(message, row.tick);
        EXPECT_EQ(first_->lastInputTick, row.lastInput) << row.name;
        EXPECT_EQ(first_->inputRunStart, row.runStart) << row.name;
    }
    DestroyWindow(stranger);
}

}  // namespace
}  // namespace quorl
