// Open requests routed among real main windows of this process in the automatic mode: the state
// of the most recent window decides where a path opens, and This PC never matches a shown path.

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

// Each row puts the first window into one state, routes folders_[0] there at tick kT in mode 0,
// undoes the state and then checks the result. The strips tell the two outcomes apart: a path kept
// in the window gives "C:,a", while a new window leaves "C:" behind and shows "a" alone in the
// other.
TEST_F(OpenRoutingWindowTest, TheStateOfTheMostRecentWindowDecidesInTheAutomaticMode) {
    const struct {
        const char* name;
        int show;
        bool enabled;
        uint64_t inputAge;  // 0: no input yet
        bool capture;
        // 0 none, 1 the address edit, 2 a rename, each open while the path arrives.
        int edit;
        bool newWindow;
    } rows[] = {
        {"untouched", SW_SHOWNORMAL, true, 0, false, 0, false},
        {"typed in 3 s ago", SW_SHOWNORMAL, true, 3000, false, 0, true},
        {"typed in 9 s ago", SW_SHOWNORMAL, true, 9000, false, 0, false},
        {"minimised, typed in just now", SW_MINIMIZE, true, 10, false, 0, false},
        {"hidden, typed in just now", SW_HIDE, true, 10, false, 0, false},
        {"disabled by a modal dialog", SW_SHOWNORMAL, false, 0, false, 0, true},
        {"a drag holds the mouse", SW_SHOWNORMAL, true, 0, true, 0, true},
        {"the address edit is open", SW_SHOWNORMAL, true, 0, false, 1, true},
        {"a rename is open", SW_SHOWNORMAL, true, 0, false, 2, true},
    };
    for (const auto& row : rows) {
        Reset(0);
        ShowWindow(first_->hwnd, row.show);
        EnableWindow(first_->hwnd, row.enabled ? TRUE : FALSE);
        // The age is turned into a tick before kT, so 3000 falls inside the 8000 ms that count as
        // recent input and 9000 falls outside. Age 0 has to stay tick 0, because kT - 0 would mean
        // input at this very moment.
        first_->lastInputTick = row.inputAge == 0 ? 0 : kT - row.inputAge;
        if (row.capture) SetCapture(first_->hwnd);
        if (row.edit == 1) {
            BeginAddressEdit(*first_);
            ASSERT_TRUE(first_->omnibar.shown) << row.name;
        }
        // A rename counts as open when its row is 0 or more; the -1 set after the routing means
        // none.
        if (row.edit == 2) first_->rename.row = 0;
        AppState* target = RouteOpenRequestAt(*first_, folders_[0], kT);
        // The edit, the rename, the capture and the disabled state are undone before the checks,
        // because a failing ASSERT_NE returns from the test at once and would skip any cleanup
        // placed after it.
        if (row.edit == 1) EndOmnibarEdit(*first_, false);
        first_->rename.row = -1;
        if (row.capture) ReleaseCapture();
        EnableWindow(first_->hwnd, TRUE);
        if (row.newWindow) {
            EXPECT_EQ(Strip(*first_), "C:") << row.name;
            // This must come before the checks that read the strip of *Other(), which is null when
            // no further window was made.
            ASSERT_NE(Other(), nullptr) << row.name;
            EXPECT_EQ(target, Other()) << row.name;
            EXPECT_EQ(Strip(*Other()), "a") << row.name;
        } else {
            EXPECT_EQ(target, first_.get()) << row.name;
            EXPECT_EQ(Other(), nullptr) << row.name;
            EXPECT_EQ(Strip(*first_), "C:,a") << row.name;
            // Opened there, the window is brought back.
            EXPECT_TRUE(IsWindowVisible(first_->hwnd)) << row.name;
            EXPECT_FALSE(IsIconic(first_->hwnd)) << row.name;
        }
    }
}

// The first window already shows This PC, so a match would return first_; the expected further
// window proves that no match was made.
TEST_F(OpenRoutingWindowTest, ThisPcNeverMatchesAShownPathAndKeepsItsQuotes) {
    const struct {
        const char* name;
        std::wstring path;
    } rows[] = {{"alias", kThisPc}, {"quoted name", L"\"MyComputerFolder\""}};
    for (const auto& row : rows) {
        Reset(2);
        // An empty path stands for This PC, which the strip shows as "PC".
        ResetToSingleTab(*first_, std::wstring());
        AppState* target = RouteOpenRequestAt(*first_, row.path, kT);
        ASSERT_NE(Other(), nullptr) << row.name;
        EXPECT_EQ(target, Other()) << row.name;
        EXPECT_EQ(Strip(*Other()), "PC") << row.name;
        EXPECT_EQ(Strip(*first_), "PC") << row.name;
    }
    // In mode 0 an untouched window takes the location itself, as a second tab beside C:.
    Reset(0);
    EXPECT_EQ(RouteOpenRequestAt(*first_, kThisPc, kT), first_.get());
    EXPECT_EQ(Strip(*first_), "C:,PC");
}

}  // namespace
}  // namespace quorl
