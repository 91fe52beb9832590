// The title bar's theme button of a shown main window, clicked through the window's own mouse
// messages: each click turns the window between light and dark, and the next frame read back shows the
// other theme's background.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/pane_navigation.h"
#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "tests/app/shown_window.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/view_model/hit_result.h"

namespace quorl {
namespace {

constexpr int kThemeWindowWidth = 1100;
constexpr int kThemeWindowHeight = 700;

// The mean of the three channels of the per-channel median of a box: how light its ground is, whatever
// little text lies on it.
int GroundLightness(const test::Pixels& p, int left, int top, int right, int bottom) {
    std::vector<int> channels[3];
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const uint32_t pixel = p.At(x, y);
            for (int i = 0; i < 3; ++i) channels[i].push_back(static_cast<int>((pixel >> (8 * i)) & 0xFF));
        }
    }
    int sum = 0;
    for (std::vector<int>& channel : channels) {
        if (channel.empty()) return -1;
        std::nth_element(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(channel.size() / 2),
                         channel.end());
        sum += channel[channel.size() / 2];
    }
    return sum / 3;
}

class ThemeButtonLiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        com_ = std::make_unique<test::ComApartment>();
        // An empty folder: the pane's body is its bare ground.
        empty_ = folder_.Child(L"empty");
        CreateDirectoryW(empty_.c_str(), nullptr);
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 0, 0, kThemeWindowWidth, kThemeWindowHeight);
        ASSERT_NE(window_, nullptr);
        // The clicks must not write the user's settings.
        state_->settings.save_blocked = true;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
        app::Pane* pane = state_->activePane;
        ASSERT_NE(pane, nullptr);
        NavigateTo(*state_, empty_);
        ASSERT_TRUE(test::PumpMessagesUntil(
            [pane] { return !pane->loading && pane->listing && pane->listing_path == pane->path; }, 10000));
        SetCursorPos(0, kThemeWindowHeight + 100);
    }

    void TearDown() override {
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        state_.reset();
        com_.reset();
    }

    test::Pixels Frame() { return test::DrawnFrame(*state_, folder_.Child(L"frame.png")); }

    // The centre of the theme button as the window's hit test finds it along the title bar.
    bool FindThemeButton(POINT& out) {
        Frame();
        for (int y = 2; y < 60; y += 2) {
            for (int x = kThemeWindowWidth / 2; x < kThemeWindowWidth; x += 2) {
                if (HitTestClientPoint(*state_, x, y).element != ui::ElementId::ThemeToggle) continue;
                int right = x;
                while (right + 1 < kThemeWindowWidth &&
                       HitTestClientPoint(*state_, right + 1, y).element == ui::ElementId::ThemeToggle) {
                    ++right;
                }
                out = POINT{(x + right) / 2, y + 4};
                return HitTestClientPoint(*state_, out.x, out.y).element == ui::ElementId::ThemeToggle;
            }
        }
        return false;
    }

    void Click(POINT at) {
        const LPARAM where = MAKELPARAM(at.x, at.y);
        SendMessageW(window_, WM_MOUSEMOVE, 0, where);
        SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, where);
        SendMessageW(window_, WM_LBUTTONUP, 0, where);
        test::PumpWindowMessages();
    }

    // The ground of the pane's body, below its column header and above the status bar.
    int BodyLightness() {
        const test::Pixels p = Frame();
        if (p.Empty()) return -1;
        return GroundLightness(p, kThemeWindowWidth / 2, kThemeWindowHeight / 2, kThemeWindowWidth / 2 + 200, kThemeWindowHeight / 2 + 100);
    }

    test::TempDir folder_;
    std::wstring empty_;
    std::unique_ptr<test::ComApartment> com_;
    std::unique_ptr<AppState> state_;
    HWND window_ = nullptr;
};

TEST_F(ThemeButtonLiveTest, EachClickTurnsTheWindowToTheOtherTheme) {
    POINT button{};
    ASSERT_TRUE(FindThemeButton(button)) << "the title bar shows the theme button";
    const bool startedDark = state_->dark;
    const int before = BodyLightness();
    ASSERT_GE(before, 0);

    Click(button);
    EXPECT_NE(state_->dark, startedDark);
    EXPECT_EQ(state_->settings.theme_mode, startedDark ? 1 : 2) << "the mode is kept as light or dark";
    const int after = BodyLightness();
    ASSERT_GE(after, 0);
    // A light ground is well above the middle and a dark one well below it.
    if (startedDark) {
        EXPECT_LT(before, 100);
        EXPECT_GT(after, 160);
    } else {
        EXPECT_GT(before, 160);
        EXPECT_LT(after, 100);
    }

    Click(button);
    EXPECT_EQ(state_->dark, startedDark);
    const int back = BodyLightness();
    EXPECT_LE(std::abs(back - before), 6) << "the second click brings the first theme back";
}

}  // namespace
}  // namespace quorl
