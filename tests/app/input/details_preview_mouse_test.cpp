// The left button over the preview of a real main window's details pane: a press held inside the
// system's drag rectangle and let go is a click on the preview, one carried beyond it pans the
// picture instead; the press holds the mouse until it ends, and ends when the button is found up
// or the capture is taken away. The frame does not draw the details pane's controls yet, so its
// hit test finds no preview there and a press in the pane is left to the window's own handling;
// the held press is begun as a press on a drawn preview begins it.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/input/details_preview_input.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "app/window/window_cursor.h"
#include "tests/app/shown_window.h"
#include "tests/support/message_pump.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

constexpr int kPreviewWindowWidth = 1300;
constexpr int kPreviewWindowHeight = 800;

class DetailsPreviewMouseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        test::WriteBytes(folder_->Child(L"picture.png"), "not really a picture");
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 20, 20, kPreviewWindowWidth, kPreviewWindowHeight);
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
    }
    static void TearDownTestSuite() {
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        folder_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        SetCursorPos(2, 2);
        NavigateTo(*state_, folder_->Path());
        ASSERT_TRUE(test::PumpMessagesUntil(
            [] {
                const app::Tab* pane = state_->activePane;
                return pane != nullptr && !pane->loading && pane->listing && pane->listing_path == pane->path;
            },
            5000));
        state_->detailsPanel = true;
        state_->renderer.detailsPaneShown = true;
        // A zoomed picture, which a pan moves.
        ui::DetailsPreviewPointer& pointer = state_->renderer.previewPointer;
        pointer = ui::DetailsPreviewPointer{};
        pointer.zoom = 2.0f;
        clicks_.clear();
        pointer.click = [this](float x, float y) { clicks_.push_back(POINT{static_cast<LONG>(x), static_cast<LONG>(y)}); };
        RECT client{};
        GetClientRect(window_, &client);
        const D2D1_RECT_F pane = state_->renderer.DetailsPaneRect(static_cast<float>(client.right),
                                                                   static_cast<float>(client.bottom));
        ASSERT_GT(pane.right - pane.left, 200.0f) << "the details pane is shown";
        at_ = POINT{static_cast<LONG>((pane.left + pane.right) / 2), static_cast<LONG>(pane.top + 120)};
    }

    // What a press on a drawn preview at the point begins: the press held with the mouse captured.
    static void BeginHeldPress(POINT p) {
        ASSERT_TRUE(state_->renderer.previewPointer.BeginPress(true, static_cast<float>(p.x), static_cast<float>(p.y)));
        state_->detailsPreviewPress = true;
        SetCapture(window_);
    }

    void TearDown() override {
        if (GetCapture() == window_) ReleaseCapture();
        state_->detailsPreviewPress = false;
        state_->renderer.previewPointer = ui::DetailsPreviewPointer{};
    }

    static LRESULT Send(UINT message, POINT p, bool button) {
        return SendMessageW(window_, message, button ? MK_LBUTTON : 0, MAKELPARAM(p.x, p.y));
    }
    static POINT Offset(POINT p, int dx, int dy) { return POINT{p.x + dx, p.y + dy}; }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    std::vector<POINT> clicks_;
    POINT at_{};
};

TEST_F(DetailsPreviewMouseTest, LetGoInsideTheDragRectangleClicksAndBeyondItPans) {
    const int half_x = GetSystemMetrics(SM_CXDRAG) / 2;
    const int half_y = GetSystemMetrics(SM_CYDRAG) / 2;
    const struct {
        const char* name;
        std::vector<POINT> moves;  // offsets from the press point, the button held
        POINT release;             // offset
        bool clicked;
        float pan_x, pan_y;
    } cases[] = {
        {"still", {}, {0, 0}, true, 0, 0},
        {"a tremble inside", {{half_x, 0}, {0, -half_y}, {-half_x, half_y}}, {1, 0}, true, 0, 0},
        {"beyond the side", {{half_x + 12, 0}}, {half_x + 12, 0}, false, static_cast<float>(half_x + 12), 0},
        {"beyond the bottom and on", {{0, half_y + 10}, {-8, half_y + 30}}, {-8, half_y + 30}, false, -8.0f,
         static_cast<float>(half_y + 30)},
    };
    for (const auto& c : cases) {
        clicks_.clear();
        state_->renderer.previewPointer.pan_x = state_->renderer.previewPointer.pan_y = 0.0f;
        const POINT press = at_;
        BeginHeldPress(press);
        EXPECT_EQ(GetCapture(), window_) << c.name << ": the press holds the mouse";
        bool panned = false;
        for (const POINT& m : c.moves) {
            Send(WM_MOUSEMOVE, Offset(press, m.x, m.y), true);
            panned |= state_->renderer.previewPointer.dragging;
        }
        Send(WM_LBUTTONUP, Offset(press, c.release.x, c.release.y), false);
        EXPECT_EQ(panned, !c.clicked) << c.name;
        ASSERT_EQ(clicks_.size(), c.clicked ? 1u : 0u) << c.name;
        if (c.clicked) {
            EXPECT_EQ(clicks_[0].x, press.x + c.release.x) << c.name;
            EXPECT_EQ(clicks_[0].y, press.y + c.release.y) << c.name;
        }
        EXPECT_FLOAT_EQ(state_->renderer.previewPointer.pan_x, c.pan_x) << c.name;
        EXPECT_FLOAT_EQ(state_->renderer.previewPointer.pan_y, c.pan_y) << c.name;
        EXPECT_FALSE(state_->detailsPreviewPress) << c.name;
        EXPECT_FALSE(state_->renderer.previewPointer.pending || state_->renderer.previewPointer.dragging) << c.name;
        EXPECT_NE(GetCapture(), window_) << c.name << ": the mouse is let go";
    }
}

TEST_F(DetailsPreviewMouseTest, WhilePanningTheCursorIsTheClosedHand) {
    const POINT press = at_;
    BeginHeldPress(press);
    CursorFacts facts;
    facts.previewPanning = state_->renderer.previewPointer.dragging;
    EXPECT_NE(ChooseWindowCursor(facts), WindowCursor::ClosedHand) << "a press is not a pan yet";
    Send(WM_MOUSEMOVE, Offset(press, 40, 0), true);
    facts.previewPanning = state_->renderer.previewPointer.dragging;
    EXPECT_EQ(ChooseWindowCursor(facts), WindowCursor::ClosedHand);
    Send(WM_LBUTTONUP, Offset(press, 40, 0), false);
    EXPECT_FALSE(state_->renderer.previewPointer.dragging);
}

TEST_F(DetailsPreviewMouseTest, APressEndsWhenTheButtonIsFoundUpOrTheCaptureGoes) {
    const POINT press = at_;
    const struct {
        const char* name;
        std::function<void()> end;
    } cases[] = {
        {"a move without the button", [&] { Send(WM_MOUSEMOVE, Offset(press, 1, 1), false); }},
        {"another window takes the capture",
         [&] {
             const HWND other = CreateWindowExW(WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 4, 4,
                                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
             SetCapture(other);
             ReleaseCapture();
             DestroyWindow(other);
         }},
    };
    for (const auto& c : cases) {
        clicks_.clear();
        BeginHeldPress(press);
        c.end();
        EXPECT_FALSE(state_->detailsPreviewPress) << c.name;
        EXPECT_FALSE(state_->renderer.previewPointer.pending) << c.name;
        // A release after the press ended is no click.
        Send(WM_LBUTTONUP, press, false);
        EXPECT_TRUE(clicks_.empty()) << c.name;
    }
}

TEST_F(DetailsPreviewMouseTest, APressWhereNoPreviewIsDrawnIsLeftToTheWindow) {
    // The details pane's controls are not drawn, so neither a press in it nor one elsewhere is held.
    const POINT elsewhere{40, 300};
    for (const POINT p : {at_, elsewhere}) {
        EXPECT_FALSE(HandleDetailsPreviewMouse(*state_, window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y)));
        EXPECT_FALSE(state_->detailsPreviewPress);
        EXPECT_FALSE(state_->renderer.previewPointer.pending);
        EXPECT_NE(GetCapture(), window_);
        EXPECT_FALSE(HandleDetailsPreviewMouse(*state_, window_, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y)));
        EXPECT_FALSE(state_->renderer.previewPointer.hovered);
    }

    // A held press whose preview went away ends at the next message without a click.
    BeginHeldPress(at_);
    state_->renderer.previewPointer.EndPress();
    EXPECT_TRUE(HandleDetailsPreviewMouse(*state_, window_, WM_LBUTTONUP, 0, MAKELPARAM(at_.x, at_.y)));
    EXPECT_FALSE(state_->detailsPreviewPress);
    EXPECT_NE(GetCapture(), window_);
    EXPECT_TRUE(clicks_.empty());

    // While a press is held other mouse messages are taken and it goes on; other messages never are.
    BeginHeldPress(at_);
    EXPECT_TRUE(HandleDetailsPreviewMouse(*state_, window_, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at_.x, at_.y)));
    EXPECT_TRUE(state_->detailsPreviewPress);
    EXPECT_FALSE(HandleDetailsPreviewMouse(*state_, window_, WM_KEYDOWN, VK_SPACE, 0));
    EXPECT_TRUE(state_->detailsPreviewPress);
    Send(WM_LBUTTONUP, at_, false);
    EXPECT_EQ(clicks_.size(), 1u);
}

}  // namespace
}  // namespace quorl
