// The window's routing of keys, the wheel and the pointer to its open popup list, and what a choice
// does to the active pane.

#include "ui/view_model/window_ops/popup_list_input.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/window/app_state.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/session_test_support.h"

namespace {

using quorl::AppState;
using quorl::HandlePopupListKey;
using quorl::app::Pane;
using quorl::ui::PopupList;
using quorl::ui::PopupListRow;
using quorl::ui::PopupListSpec;

// Feeds hand-made window messages to HandlePopupListKey and reads the outcome from the renderer's
// popup list and the active pane. The fixture creates a window that is not shown and a single
// pane, and OpenSort fills the list with rows whose ids differ from their positions. Tests send
// messages through Send, whose result says whether the message was consumed. The list's target,
// direction and open flag show what moved or closed, while the pane's sort or group fields show
// whether a choice was applied.
const std::wstring kFolder = L"\\\\?\\C:\\Data";

// Card of the list below: (20, 36, 500, 336), the wheel's centre line at y 166.
constexpr int kWheelX = 100;
constexpr int kCentreY = 166;

// Packs x in the low word and y in the high word, the layout shared by button messages (client
// points) and wheel messages (screen points).
LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

class PopupListInputTest : public testing::Test {
protected:
    void SetUp() override {
        quorl::test::UseTestStrings();
        // A borderless window at the screen's origin: client and screen points are the same.
        window_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 600, 420, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        state_.tabs.tabs.clear();
        pane_ = quorl::test::AddLayoutTab(state_, {kFolder})[0];
        state_.activePane = pane_;
    }
    void TearDown() override {
        // TearDown still runs when the ASSERT in SetUp fails, so the handle can be null here.
        if (window_ != nullptr) DestroyWindow(window_);
    }

    // Sort columns 0, 1, 5 and 3, open on the third without animation.
    void OpenSort(bool sortMode = true) {
        PopupListSpec spec;
        for (const int column : {0, 1, 5, 3}) {
            PopupListRow row;
            row.id = column;
            spec.rows.push_back(std::move(row));
        }
        // Position 2 holds id 5, so a test can tell whether a choice applied the row's id or its
        // position.
        spec.currentIndex = 2;
        spec.sortMode = sortMode;
        quorl::MarkPopupPanelOpen(sortMode);
        // The card coordinates above hold for these two rectangles; if either changes, kWheelX and
        // kCentreY must be worked out again.
        List().Show(std::move(spec), D2D1_RECT_F{20, 10, 80, 30}, D2D1_RECT_F{0, 0, 600, 420}, 1.0f, false);
    }

    bool Send(UINT message, WPARAM wParam, LPARAM lParam = 0) {
        return HandlePopupListKey(state_, window_, message, wParam, lParam);
    }

    PopupList& List() { return state_.renderer.popupList; }

    // Declared before state_, so it is constructed first and destroyed last.
    quorl::test::DataFileKeeper app_json_{quorl::test::AppJsonPath()};
    AppState state_;
    Pane* pane_ = nullptr;
    HWND window_ = nullptr;
};

TEST_F(PopupListInputTest, AClosedListTakesNothing) {
    EXPECT_FALSE(Send(WM_KEYDOWN, VK_DOWN));
    EXPECT_FALSE(Send(WM_LBUTTONDOWN, 0, Point(kWheelX, kCentreY)));
    // Opening and closing first shows that a list that was once open takes nothing either.
    OpenSort();
    List().Close();
    EXPECT_FALSE(Send(WM_KEYDOWN, VK_RETURN));
}

// The target starts at 2: Down gives 3, Home 0, End 3 and Up 2 again, so Enter picks position 2,
// whose id is 5.
TEST_F(PopupListInputTest, KeysMoveTurnAndChoose) {
    OpenSort();
    pane_->sort_column = 0;
    pane_->sort_direction = 0;
    EXPECT_TRUE(Send(WM_KEYDOWN, VK_DOWN));
    EXPECT_FLOAT_EQ(List().target, 3);
    EXPECT_TRUE(Send(WM_KEYDOWN, VK_HOME));
    EXPECT_FLOAT_EQ(List().target, 0);
    EXPECT_TRUE(Send(WM_KEYDOWN, VK_END));
    EXPECT_FLOAT_EQ(List().target, 3);
    EXPECT_TRUE(Send(WM_KEYDOWN, VK_UP));
    EXPECT_TRUE(Send(WM_KEYDOWN, VK_RIGHT));
    EXPECT_EQ(List().direction, 1);
    EXPECT_TRUE(Send(WM_KEYDOWN, 'Q')) << "other keys are swallowed while the list is open";
    EXPECT_TRUE(Send(WM_CHAR, 'q'));
    EXPECT_TRUE(Send(WM_KEYUP, 'Q'));
    EXPECT_TRUE(List().open);
    EXPECT_TRUE(Send(WM_KEYDOWN, VK_RETURN));
    EXPECT_FALSE(List().open);
    EXPECT_EQ(pane_->sort_column, 5) << "the third row's column";
    EXPECT_EQ(pane_->sort_direction, 1);
}

// Being consumed and closing the list are separate results: losing focus closes it, yet the
// message still goes on to the window's other handling.
TEST_F(PopupListInputTest, WhatClosesWithoutChoosing) {
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool taken;
        bool open;
    } cases[] = {
        {"Esc", WM_KEYDOWN, VK_ESCAPE, 0, true, false},
        {"activation leaves it open", WM_ACTIVATE, WA_ACTIVE, 0, false, true},
        {"deactivation", WM_ACTIVATE, WA_INACTIVE, 0, false, false},
        {"resizing", WM_SIZE, 0, 0, false, false},
        {"focus loss", WM_KILLFOCUS, 0, 0, false, false},
        {"cancel mode", WM_CANCELMODE, 0, 0, false, false},
        {"a system key", WM_SYSKEYDOWN, VK_F4, 0, false, false},
        {"a right click", WM_RBUTTONDOWN, 0, Point(kWheelX, kCentreY), true, false},
        {"a middle click", WM_MBUTTONDOWN, 0, Point(kWheelX, kCentreY), true, false},
        {"a left click outside the card", WM_LBUTTONDOWN, MK_LBUTTON, Point(550, 50), true, false},
        {"an unrelated message", WM_TIMER, 1, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenSort();
        // Column 1 differs from the centred row's id 5, so an unwanted choice would show up in the
        // pane.
        pane_->sort_column = 1;
        EXPECT_EQ(Send(c.message, c.wParam, c.lParam), c.taken);
        EXPECT_EQ(List().open, c.open);
        EXPECT_EQ(pane_->sort_column, 1) << "nothing is applied";
    }
}

TEST_F(PopupListInputTest, WheelNotchesOverTheCard) {
    OpenSort();
    EXPECT_TRUE(Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 60), Point(kWheelX, kCentreY)));
    EXPECT_FLOAT_EQ(List().target, 2) << "half a notch waits";
    EXPECT_TRUE(Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 60), Point(kWheelX, kCentreY)));
    EXPECT_FLOAT_EQ(List().target, 1) << "a full notch up moves one row up";
    // The delta is signed but travels in an unsigned high word, hence the cast. From row 1, three
    // notches would reach 4, one past the last index.
    EXPECT_TRUE(Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-360)), Point(kWheelX, kCentreY)));
    EXPECT_FLOAT_EQ(List().target, 3) << "three notches down, clamped at the last row";
    // x 550 lies beyond the card's right edge at 500. Had this notch counted, the target would
    // have gone from 3 to 2.
    EXPECT_TRUE(Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), Point(550, 50))) << "outside: swallowed";
    EXPECT_FLOAT_EQ(List().target, 3);
}

TEST_F(PopupListInputTest, ClickOnTheCentreChoosesAndADragDoesNot) {
    OpenSort(false);
    pane_->sort_column = 0;
    // One row is 60 high, so a press 60 below the centre line hits the next row, and the target
    // goes from 2 to 3.
    EXPECT_TRUE(Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(kWheelX, kCentreY + 60)));
    EXPECT_EQ(GetCapture(), window_) << "a press in the wheel holds the mouse";
    EXPECT_TRUE(Send(WM_LBUTTONUP, 0, Point(kWheelX, kCentreY + 60)));
    EXPECT_NE(GetCapture(), window_);
    EXPECT_FLOAT_EQ(List().target, 3) << "a click below the centre turns the wheel";
    EXPECT_TRUE(List().open);

    EXPECT_TRUE(Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(kWheelX, kCentreY)));
    // 120 divided by the row height of 60 is two rows, which takes the target from 3 to 1.
    EXPECT_TRUE(Send(WM_MOUSEMOVE, MK_LBUTTON, Point(kWheelX, kCentreY + 120)));
    EXPECT_TRUE(Send(WM_LBUTTONUP, 0, Point(kWheelX, kCentreY + 120)));
    EXPECT_FLOAT_EQ(List().target, 1) << "120 down drags two rows back";
    EXPECT_TRUE(List().open);

    // A move without the button after a release the window missed ends the drag without choosing.
    EXPECT_TRUE(Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(kWheelX, kCentreY)));
    EXPECT_TRUE(Send(WM_MOUSEMOVE, 0, Point(kWheelX, kCentreY)));
    EXPECT_FALSE(List().dragging);
    EXPECT_TRUE(List().open);

    // 10 below the centre line is still inside the 60 high centre row. The wheel rests at position
    // 1 after the drag, and that row's id, 1, becomes the group mode.
    EXPECT_TRUE(Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(kWheelX, kCentreY + 10)));
    EXPECT_TRUE(Send(WM_LBUTTONUP, 0, Point(kWheelX, kCentreY + 10)));
    EXPECT_FALSE(List().open) << "the centre row is chosen";
    EXPECT_EQ(pane_->group_mode, 1) << "outside sort mode the id is a group mode";
}

}  // namespace
