// The sidebar's splitter of a real main window, driven by the mouse messages the window receives.

#include "app/window/sidebar_splitter.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/window/app_state.h"
#include "app/window/main_window.h"

namespace quorl {
namespace {

// Both globals outlive a test: SetUp clears g_saves but not g_savedWidth, so the width says
// something only after a save counted in the same test.
int g_saves = 0;
int32_t g_savedWidth = 0;

// Stands in for the real saver: it notes the width, writes no file and returns true for a save
// that went well.
bool RecordSave(const app::AppSettings& settings) {
    ++g_saves;
    g_savedWidth = settings.sidebar_width;
    return true;
}

class SidebarSplitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMainWindowClass(GetModuleHandleW(nullptr), nullptr, nullptr);
        state_ = std::make_unique<AppState>();
        // Both flags are set before CreateWindowExW, because that call hands the state to the
        // window procedure while the window is still being made.
        state_->testInstance = true;
        state_->launch.testInstance = true;
        window_ = CreateWindowExW(kMainWindowExStyle, kMainWindowClass, kMainWindowTitle, kMainWindowStyle, 40, 40,
                                  1200, 700, nullptr, nullptr, GetModuleHandleW(nullptr), state_.get());
        ASSERT_NE(window_, nullptr);
        ShowWindow(window_, SW_SHOWNOACTIVATE);
        Pump();
        g_saves = 0;
        // Swapped in only after the window is up and its first messages are handled, so nothing
        // done while it starts is counted.
        previous_ = ReplaceSidebarWidthSaver(RecordSave);
    }

    // The order matters: the saver goes back first, so that destroying the window records nothing,
    // and the state goes last, because the window holds a raw pointer to it.
    void TearDown() override {
        ReplaceSidebarWidthSaver(previous_);
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        Pump();
        state_.reset();
    }

    // Drains the thread's queue without waiting. A WM_QUIT is taken out and dropped, so that it
    // can't reach a later test's loop.
    static void Pump() {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message != WM_QUIT) DispatchMessageW(&message);
        }
    }

    // The sidebar's right edge and the middle of its height, in client pixels.
    int Edge() const {
        // Asked of the renderer at each call, so the result follows a drag; the cast cuts off a
        // fraction of a pixel.
        const D2D1_RECT_F rect = state_->renderer.SidebarRect(static_cast<float>(state_->compositor.width),
                                                              static_cast<float>(state_->compositor.height));
        return static_cast<int>(rect.right);
    }
    int Middle() const { return state_->compositor.height / 2; }

    // SendMessageW runs the window procedure before it returns, so a test can check the state on
    // the very next line without pumping.
    void Press(int x) { SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, Middle())); }
    void Move(int x) { SendMessageW(window_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, Middle())); }
    void Release(int x) { SendMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(x, Middle())); }

    std::unique_ptr<AppState> state_;
    HWND window_ = nullptr;
    SidebarWidthSaver previous_ = nullptr;
};

TEST_F(SidebarSplitterTest, APressFourPixelsRightOfTheEdgeStartsADragAndFivePixelsDoesNot) {
    if (state_->dpiScale != 1.0f) GTEST_SKIP() << "the distances are pixels at scale 1";
    ASSERT_GT(state_->compositor.width, 0);
    const int edge = Edge();
    // The reach is 4 pixels to either side, ends included: with the edge at 220, presses from 216
    // to 224 start a drag, while 215 and 225 do not.
    const struct {
        const char* name;
        int x;
        bool starts;
    } rows[] = {
        {"4 px right", edge + 4, true},
        {"5 px right", edge + 5, false},
        {"4 px left", edge - 4, true},
        {"on the edge", edge, true},
        {"5 px left", edge - 5, false},
    };
    for (const auto& row : rows) {
        Press(row.x);
        EXPECT_EQ(state_->sidebarDragging, row.starts) << row.name;
        // A press beside the splitter belongs to the pane or the sidebar, which may take the capture too.
        if (row.starts) {
            EXPECT_EQ(GetCapture(), window_) << row.name;
        }
        // Sent for the rows without a drag too, so that whatever the press began in the pane or
        // the sidebar is over before the next row.
        Release(row.x);
        EXPECT_FALSE(state_->sidebarDragging) << row.name;
        if (row.starts) {
            EXPECT_NE(GetCapture(), window_) << row.name;
        }
    }
    // Above the sidebar (in the title bar) the edge is no splitter.
    EXPECT_FALSE(HitSidebarSplitter(*state_, edge, 2));
    // The same x is accepted at middle height, so the refusal above comes from y alone.
    EXPECT_TRUE(HitSidebarSplitter(*state_, edge, Middle()));
}

TEST_F(SidebarSplitterTest, ACollapsedSidebarHasNoSplitter) {
    state_->renderer.SetSidebarCollapsed(true, false);
    const int edge = Edge();
    // Makes sure that the collapse has taken effect already; 60 DIP is well below the 160 an open
    // sidebar can be dragged down to.
    ASSERT_LT(static_cast<float>(edge), 60.0f * state_->dpiScale);
    for (int x = edge - 4; x <= edge + 4; ++x) EXPECT_FALSE(HitSidebarSplitter(*state_, x, Middle())) << x;
    // Called directly for its return value: false leaves the press to the rest of the window's
    // handling.
    EXPECT_FALSE(HandleSidebarSplitterMouse(state_.get(), window_, WM_LBUTTONDOWN, MAKELPARAM(edge, Middle())));
    EXPECT_FALSE(state_->sidebarDragging);
}

TEST_F(SidebarSplitterTest, DraggingStopsAt160OnTheLeftAndAtTheMaximumOnTheRight) {
    const float s = state_->dpiScale;
    // The width in DIP. A client area of 1184 pixels at scale 1.5 gives 789.33, and so a maximum
    // of 429 after rounding; at scale 1 it gives 1184 and 824.
    const float width = static_cast<float>(state_->compositor.width) / s;
    // At this size the details pane is off and the window's 360 DIP bound is the tighter one.
    const long maximum = std::lround(std::max(160.0f, width - 360.0f));
    Press(Edge());
    ASSERT_TRUE(state_->sidebarDragging);
    // Positions are in pixels and widths in DIP: at scale 1.5 the middle row moves to 450 and
    // expects 300. One drag runs through all the rows, so each move starts from the width the last
    // one left.
    const struct {
        const char* name;
        int x;
        long width;
    } rows[] = {
        {"far left", 3, 160},
        {"inside the range", static_cast<int>(std::lround(300 * s)), 300},
        {"past the maximum", state_->compositor.width + 400, maximum},
    };
    for (const auto& row : rows) {
        Move(row.x);
        EXPECT_EQ(state_->settings.sidebar_width, row.width) << row.name;
        EXPECT_FLOAT_EQ(state_->renderer.sidebarWidthSettingDip, static_cast<float>(row.width)) << row.name;
        EXPECT_FLOAT_EQ(state_->renderer.sidebarWidthPx, static_cast<float>(row.width) * s) << row.name;
    }
    EXPECT_EQ(g_saves, 0) << "a move does not save";
    Release(0);
}

TEST_F(SidebarSplitterTest, ALostCaptureEndsTheDragSavesAndStillReachesTheWindow) {
    // A test instance does not save, so the flag is off for this test; RecordSave still keeps the
    // width out of the settings file.
    state_->testInstance = false;
    Press(Edge());
    ASSERT_TRUE(state_->sidebarDragging);
    Move(static_cast<int>(std::lround(250 * state_->dpiScale)));
    // The window's own capture handling ends a column resize, which shows that the message got there.
    state_->pointer.parts.columnResize = true;
    SendMessageW(window_, WM_CAPTURECHANGED, 0, 0);
    EXPECT_FALSE(state_->sidebarDragging);
    EXPECT_EQ(g_saves, 1);
    EXPECT_EQ(g_savedWidth, 250);
    EXPECT_FALSE(state_->pointer.parts.columnResize) << "WM_CAPTURECHANGED went on to the window procedure";

    // A release and a cancelled mode save as well; nothing saves without a drag.
    Press(Edge());
    Release(Edge());
    // Letting go of the capture makes Windows send WM_CAPTURECHANGED as well, so a count of 2 and
    // not 3 shows that one drag saves once.
    EXPECT_EQ(g_saves, 2);
    Press(Edge());
    SendMessageW(window_, WM_CANCELMODE, 0, 0);
    EXPECT_FALSE(state_->sidebarDragging);
    EXPECT_EQ(g_saves, 3);
    SendMessageW(window_, WM_CAPTURECHANGED, 0, 0);
    EXPECT_EQ(g_saves, 3);
    // Set again before TearDown destroys the window.
    state_->testInstance = true;
}

TEST_F(SidebarSplitterTest, ATestInstanceNeverSavesAtTheEndOfADrag) {
    ASSERT_TRUE(state_->testInstance);
    Press(Edge());
    Move(Edge() + 30);
    // Edge() is read again here: if the edge followed the move from 220 to 250, the release lands
    // at 280.
    Release(Edge() + 30);
    EXPECT_FALSE(state_->sidebarDragging);
    EXPECT_EQ(g_saves, 0);
}

TEST_F(SidebarSplitterTest, NoStateTakesNoMessage) {
    // With a null state the handler has to return before it reads anything from it.
    EXPECT_FALSE(HandleSidebarSplitterMouse(nullptr, window_, WM_LBUTTONDOWN, MAKELPARAM(Edge(), Middle())));
    EXPECT_FALSE(HandleSidebarSplitterMouse(state_.get(), window_, WM_MOUSEMOVE, MAKELPARAM(Edge(), Middle())))
        << "without a drag a move goes on";
}

}  // namespace
}  // namespace quorl
