// The choices of the notice that tells where a routed path went, taken on real main windows of
// this process: "Make it a tab", "Move to a new window", and the offer after three equal ones.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/window/open_routing.h"
#include "app/panes/window_ops/tab_commands.h"
#include "core/ui_language.h"
#include "tests/app/window/routing_window_fixture.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using WindowChoiceTest = test::RoutingWindowTest;
using test::kT;
using test::kThisPc;

TEST_F(WindowChoiceTest, MakeItATabMovesTheNewWindowsTabsBackAfterTheActiveTab) {
    Reset(0);
    OpenInNewTab(*first_, folders_[5]);
    ActivateTab(*first_, 0);
    first_->lastInputTick = kT - 3000;
    AppState* made = RouteOpenRequestAt(*first_, folders_[0], kT);
    ASSERT_NE(made, first_.get());
    const HWND made_window = made->hwnd;
    const PendingWindowNotice notice = first_->shared.routing.notice;
    ASSERT_EQ(notice.kind, 1);
    EXPECT_EQ(notice.window, made_window);
    EXPECT_EQ(notice.otherWindow, first_->hwnd);
    ASSERT_EQ(made->toast.actions.size(), 1u);
    EXPECT_EQ(test::Narrow(made->toast.actions[0].label), test::Narrow(ui::LocalizedString(2638)));
    EXPECT_FALSE(ui::LocalizedString(2638).empty());
    EXPECT_EQ(made->toast.actions[0].messageId, static_cast<UINT>(AppMessage::ApplyWindowChoice));

    // Only the notice's own window acts on the choice.
    SendMessageW(first_->hwnd, AppMessage::ApplyWindowChoice, 0, 0);
    EXPECT_TRUE(IsWindow(made_window));
    EXPECT_EQ(first_->shared.routing.notice.kind, 1);

    // The action of the toast, as a click posts it.
    ASSERT_TRUE(made->toast.ClickAction(made_window, 0));
    Pump();
    EXPECT_FALSE(IsWindow(made_window));
    EXPECT_EQ(Strip(*first_), "C:,a,f");
    EXPECT_EQ(first_->tabs.active_tab, 1u);
    EXPECT_EQ(first_->shared.routing.notice.kind, 0);
    EXPECT_EQ(first_->shared.routing.memory, RouteMemory{});
    EXPECT_EQ(first_->shared.routing.sameChoice.count, 1);
}

TEST_F(WindowChoiceTest, ThreeEqualChoicesOfferTheDefaultAndAnotherChoiceRestartsTheCount) {
    Reset(0);
    uint64_t tick = kT;
    size_t next_folder = 0;
    // A path opened in a new window because of recent input, then "Make it a tab".
    const auto make_it_a_tab = [&] {
        first_->lastInputTick = tick - 3000;
        AppState* made = RouteOpenRequestAt(*first_, folders_[next_folder++], tick);
        tick += 1000;
        ASSERT_NE(made, first_.get());
        SendMessageW(made->hwnd, AppMessage::ApplyWindowChoice, 0, 0);
        ASSERT_EQ(Other(), nullptr);
    };
    // A path opened as a tab of the untouched window, then "Move to a new window"; the new window
    // is closed again so that the first window stays the most recent.
    const auto move_to_new_window = [&] {
        first_->lastInputTick = 0;
        ASSERT_EQ(RouteOpenRequestAt(*first_, folders_[next_folder++], tick), first_.get());
        tick += 1000;
        ASSERT_EQ(first_->shared.routing.notice.kind, 2);
        EXPECT_EQ(test::Narrow(first_->toast.title), test::Narrow(ui::LocalizedString(2597)));
        SendMessageW(first_->hwnd, AppMessage::ApplyWindowChoice, 0, 0);
        AppState* other = Other();
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(Strip(*other).size(), 1u) << "the tab moved out alone";
        DestroyWindow(other->hwnd);
        Pump();
    };

    make_it_a_tab();
    make_it_a_tab();
    move_to_new_window();
    make_it_a_tab();
    EXPECT_EQ(first_->shared.pendingWindowChoice, 0) << "the other choice restarted the count";
    make_it_a_tab();
    EXPECT_EQ(first_->shared.pendingWindowChoice, 0);
    make_it_a_tab();
    ASSERT_EQ(first_->shared.pendingWindowChoice, 1);
    ASSERT_TRUE(first_->toast.visible);
    EXPECT_EQ(test::Narrow(first_->toast.title), test::Narrow(ui::LocalizedString(2600)));
    EXPECT_EQ(test::Narrow(first_->toast.message), test::Narrow(ui::LocalizedString(2644)));
    EXPECT_EQ(first_->toast.lifetime, 9000u);
    ASSERT_EQ(first_->toast.actions.size(), 2u);
    EXPECT_EQ(first_->toast.actions[0].messageId, static_cast<UINT>(AppMessage::MakeWindowChoiceDefault));
    EXPECT_EQ(first_->toast.actions[1].messageId, 0u);

    ASSERT_TRUE(first_->toast.ClickAction(first_->hwnd, 0));
    Pump();
    EXPECT_EQ(first_->settings.external_open, 1);
    EXPECT_EQ(first_->shared.pendingWindowChoice, 0);
    // A second offer action finds nothing pending.
    first_->settings.external_open = 2;
    SendMessageW(first_->hwnd, AppMessage::MakeWindowChoiceDefault, 0, 0);
    EXPECT_EQ(first_->settings.external_open, 2);
}

TEST_F(WindowChoiceTest, MoveToANewWindowActsOnlyOnTheNoticedTab) {
    Reset(0);
    ASSERT_EQ(RouteOpenRequestAt(*first_, folders_[0], kT), first_.get());
    ASSERT_EQ(first_->shared.routing.notice.kind, 2);
    ASSERT_EQ(Strip(*first_), "C:,a");
    // The noticed tab is closed and another opened, which may well take its memory.
    first_->tabs.tabs.erase(first_->tabs.tabs.begin() + 1);
    ActivateTab(*first_, 0);
    OpenInNewTab(*first_, folders_[1]);
    SendMessageW(first_->hwnd, AppMessage::ApplyWindowChoice, 0, 0);
    EXPECT_EQ(Other(), nullptr);
    EXPECT_EQ(Strip(*first_), "C:,b");
    EXPECT_EQ(first_->shared.routing.notice.kind, 0) << "the notice is used up";
}

}  // namespace
}  // namespace quorl
