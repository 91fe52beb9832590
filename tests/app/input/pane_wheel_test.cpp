// The wheel over a real main window showing a folder of sixty files: how far one notch scrolls the
// pane under the pointer, Ctrl+wheel through the view modes, the pane it activates, the row hover
// that follows the rows under a pointer at rest, and what the leave notices leave hovered.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/window/app_state.h"
#include "app/input/hover_refresh.h"
#include "app/window/main_window.h"
#include "app/input/pane_hover.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/input/pane_scroll.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/commands/view_mode_command.h"
#include "fs/path_forms.h"
#include "tests/app/shown_window.h"
#include "tests/support/temp_dir.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kFiles = 60;

// The pointer the test's cursor functions report, in screen coordinates, over the test's window.
POINT g_cursor{};
HWND g_window = nullptr;

BOOL WINAPI TestCursorPos(LPPOINT point) {
    *point = g_cursor;
    return TRUE;
}
HWND WINAPI TestWindowFromPoint(POINT) { return g_window; }
HWND WINAPI NoCapture() { return nullptr; }

const CursorServices kRestingPointer{&TestCursorPos, &TestWindowFromPoint, &ScreenToClient, &NoCapture};

// Sets the wheel lines per notch for the test and puts the user's value back afterwards.
class WheelLines {
public:
    explicit WheelLines(UINT lines) {
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &saved_, 0);
        SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, lines, nullptr, 0);
    }
    ~WheelLines() { SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, saved_, nullptr, 0); }
    WheelLines(const WheelLines&) = delete;
    WheelLines& operator=(const WheelLines&) = delete;

private:
    UINT saved_ = 3;
};

class PaneWheelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<test::TempDir>();
        for (int i = 0; i < kFiles; ++i) {
            wchar_t name[64];
            swprintf(name, 64, L"quarterly report draft %02d.txt", i);
            test::WriteBytes(folder_->Child(name), "q");
        }
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 0, 0, kWidth, kHeight);
        if (window_ == nullptr) return;
        g_window = window_;
        ShowWindow(window_, SW_SHOWNORMAL);
        SetForegroundWindow(window_);
        UpdateWindow(window_);
        Pump();
    }

    static void TearDownTestSuite() {
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        Pump();
        window_ = nullptr;
        g_window = nullptr;
        state_.reset();
        folder_.reset();
    }

    // One pane showing the fixture folder in details view at the top, nothing scrolling.
    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        SetWindowPos(window_, nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        AppState& state = *state_;
        SetSplitLayout(state, 0);
        ASSERT_NE(state.activePane, nullptr);
        const std::wstring folder = fs::ToExtendedPath(folder_->Path());
        if (state.activePane->path != folder) NavigateTo(state, folder);
        if (state.activePane->view_mode != ui::ViewMode::kDetails) SetViewMode(state, 5);
        ASSERT_TRUE(WaitForRows(*state.activePane)) << "the folder's rows did not arrive";
        state.activePane->scroll_y = 0.0;
        state.activePane->scroll_x = 0.0;
        state.smoothScroll.active = false;
        state.pointer.empty.pressed = false;
        state.pointer.empty.marqueeActive = false;
    }

    static void Pump() { test::PumpWindowMessages(); }

    // Handles the window's messages until the pane lists the fixture's files, for ten seconds at
    // most.
    static bool WaitForRows(const app::Pane& pane) {
        return test::PumpMessagesUntil(
            [&pane] { return pane.listing && pane.RowCountClamped() == kFiles && !pane.loading; }, 10000);
    }

    // The centre of the row at view position `position` of the active pane, in screen coordinates.
    static POINT RowCentre(int32_t position) {
        ui::PaneView view;
        BuildRowPresentation(view, state_->activePane, &state_->places);
        const D2D1_RECT_F rect = state_->renderer.PaneItemRect(view, ActivePaneRect(*state_), position);
        POINT point{static_cast<LONG>((rect.left + rect.right) / 2.0f), static_cast<LONG>((rect.top + rect.bottom) / 2.0f)};
        ClientToScreen(window_, &point);
        return point;
    }

    static void Wheel(POINT screen, int notches, WPARAM keys = 0) {
        const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(static_cast<SHORT>(notches * WHEEL_DELTA)));
        HandleMouseWheel(*state_, window_, WM_MOUSEWHEEL, wParam, MAKELPARAM(screen.x, screen.y));
    }

    // Runs the smooth scroll to its end as frames 50 ms apart would.
    static void FinishSmoothScroll(const CursorServices& services) {
        for (int step = 0; step < 200 && state_->smoothScroll.active; ++step) {
            state_->smoothScroll.lastStep = std::chrono::steady_clock::now() - std::chrono::milliseconds(50);
            StepSmoothScroll(*state_, services);
        }
    }

    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
};

TEST_F(PaneWheelTest, ANotchScrollsTheSystemsLinesOfRows) {
    const WheelLines lines(3);
    Wheel(RowCentre(2), -1);
    ASSERT_TRUE(state_->smoothScroll.active);
    EXPECT_FALSE(state_->smoothScroll.horizontal);
    EXPECT_FLOAT_EQ(static_cast<float>(state_->smoothScroll.targetY), 3.0f * state_->renderer.rowHeight);

    // Away from the user it scrolls back up, from where the first notch was going.
    Wheel(RowCentre(2), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(state_->smoothScroll.targetY), 0.0f);
}

TEST_F(PaneWheelTest, AScreenPerNotchScrollsNineTenthsOfTheList) {
    const WheelLines lines(WHEEL_PAGESCROLL);
    UINT read = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &read, 0));
    ASSERT_EQ(read, WHEEL_PAGESCROLL);
    const D2D1_RECT_F list = ActivePaneListRect(*state_);
    ASSERT_GT(list.bottom - list.top, 100.0f);
    Wheel(RowCentre(2), -1);
    ASSERT_TRUE(state_->smoothScroll.active);
    EXPECT_FLOAT_EQ(static_cast<float>(state_->smoothScroll.targetY), 0.9f * (list.bottom - list.top));
}

TEST_F(PaneWheelTest, TheListViewScrollsSidewaysBy220Dip) {
    // A low window stacks few rows per column, so that the sixty files overflow sideways.
    SetWindowPos(window_, nullptr, 0, 0, kWidth, kHeight / 2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    SetViewMode(*state_, 4);
    ASSERT_TRUE(WaitForRows(*state_->activePane));
    ASSERT_EQ(state_->activePane->view_mode, ui::ViewMode::kList);
    ui::PaneView view;
    BuildRowPresentation(view, state_->activePane, &state_->places);
    const float step = 220.0f * state_->renderer.scale;
    ASSERT_GE(state_->renderer.PaneMaxScrollX(view, ActivePaneRect(*state_)), step) << "the fixture must overflow";
    Wheel(RowCentre(0), -1);
    ASSERT_TRUE(state_->smoothScroll.active);
    EXPECT_TRUE(state_->smoothScroll.horizontal);
    EXPECT_FLOAT_EQ(static_cast<float>(state_->smoothScroll.targetX), step);
    EXPECT_DOUBLE_EQ(state_->smoothScroll.targetY, 0.0);
}

TEST_F(PaneWheelTest, CtrlWheelAwayStepsTowardLargerIconsAndStopsAtTheLargest) {
    const POINT point = RowCentre(1);
    for (const ui::ViewMode expected : {ui::ViewMode::kList, ui::ViewMode::kSmallIcons, ui::ViewMode::kMediumIcons,
                                        ui::ViewMode::kLargeIcons, ui::ViewMode::kExtraLargeIcons,
                                        ui::ViewMode::kExtraLargeIcons}) {
        Wheel(point, 1, MK_CONTROL);
        EXPECT_EQ(state_->activePane->view_mode, expected);
    }
    EXPECT_FALSE(state_->smoothScroll.active) << "Ctrl+wheel changes the view instead of scrolling";
    Wheel(point, -1, MK_CONTROL);
    EXPECT_EQ(state_->activePane->view_mode, ui::ViewMode::kLargeIcons);
}

TEST_F(PaneWheelTest, TheWheelOverAnInactivePaneActivatesIt) {
    app::Pane* first = state_->activePane;
    SetSplitLayout(*state_, 1);
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    ASSERT_EQ(vm.panes.size(), 2u);
    const ui::PaneSlot& other = vm.panes[0].is_active ? vm.panes[1] : vm.panes[0];
    ASSERT_FALSE(other.is_active);
    POINT point{static_cast<LONG>((other.rect.left + other.rect.right) / 2.0f),
                static_cast<LONG>((other.rect.top + other.rect.bottom) / 2.0f)};
    ClientToScreen(window_, &point);
    Wheel(point, -1);
    EXPECT_NE(state_->activePane, first);
    EXPECT_NE(state_->activePane, nullptr);
    const ui::WindowViewModel after = BuildWindowViewModel(*state_, false);
    ASSERT_EQ(after.panes.size(), 2u);
    EXPECT_TRUE((&other == &vm.panes[0] ? after.panes[0] : after.panes[1]).is_active);

    // During a press on empty space the wheel scrolls the active pane and activates nothing.
    app::Pane* active = state_->activePane;
    state_->pointer.empty.pressed = true;
    const ui::PaneSlot& back = after.panes[0].is_active ? after.panes[1] : after.panes[0];
    POINT back_point{static_cast<LONG>((back.rect.left + back.rect.right) / 2.0f),
                     static_cast<LONG>((back.rect.top + back.rect.bottom) / 2.0f)};
    ClientToScreen(window_, &back_point);
    const ui::ViewMode mode = active->view_mode;
    Wheel(back_point, -1, MK_CONTROL);
    EXPECT_EQ(state_->activePane, active);
    EXPECT_EQ(active->view_mode, mode) << "a busy pointer scrolls even with Ctrl";
    EXPECT_TRUE(state_->smoothScroll.active);
    state_->pointer.empty.pressed = false;
}

TEST_F(PaneWheelTest, TheHoveredRowFollowsTheRowsUnderAPointerAtRest) {
    const WheelLines lines(3);
    g_cursor = RowCentre(2);
    RefreshHoverFromCursor(*state_, kRestingPointer);
    ui::PaneView view;
    BuildRowPresentation(view, state_->activePane, &state_->places);
    ASSERT_EQ(state_->hover.row, ui::PaneViewSourceIndex(view, 2));
    ASSERT_EQ(state_->hover.element, ui::ElementId::Item);

    Wheel(g_cursor, -1);
    FinishSmoothScroll(kRestingPointer);
    ASSERT_FALSE(state_->smoothScroll.active);
    EXPECT_FLOAT_EQ(static_cast<float>(state_->activePane->scroll_y), 3.0f * state_->renderer.rowHeight);
    EXPECT_EQ(state_->hover.row, ui::PaneViewSourceIndex(view, 5));
    EXPECT_EQ(state_->hover.element, ui::ElementId::Item);
}

TEST_F(PaneWheelTest, LeavingTheClientPartClearsTheHoverAndEndsARowPressOnlyWithoutTheCapture) {
    g_cursor = RowCentre(2);
    RefreshHoverFromCursor(*state_, kRestingPointer);
    ASSERT_EQ(state_->hover.element, ui::ElementId::Item);
    // The pointer itself has left the window.
    ASSERT_TRUE(SetCursorPos(kWidth / 2, kHeight + 100));
    ASSERT_NE(WindowFromPoint(POINT{kWidth / 2, kHeight + 100}), window_);

    // A press that holds the capture goes on outside the window.
    state_->pointer.row.pressed = true;
    SetCapture(window_);
    SendMessageW(window_, WM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(state_->pointer.row.pressed);
    EXPECT_EQ(state_->hover.element, ui::ElementId::None);
    EXPECT_EQ(state_->hover.row, -1);
    EXPECT_EQ(state_->hover.row_since, 0u);
    ReleaseCapture();
    state_->pointer.row.pressed = true;
    SendMessageW(window_, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(state_->pointer.row.pressed);
}

TEST_F(PaneWheelTest, ALeaveNoticeKeepsTheHoverOfThePartThePointerWentOnTo) {
    // From the rows up onto the close button: the client part's leave notice comes after the
    // frame's move and must not take the button's hover away.
    POINT close{kWidth - 20, 24};
    ClientToScreen(window_, &close);
    ASSERT_TRUE(SetCursorPos(close.x, close.y));
    ASSERT_EQ(SendMessageW(window_, WM_NCHITTEST, 0, MAKELPARAM(close.x, close.y)), HTCLOSE);
    SendMessageW(window_, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(state_->hover.element, ui::ElementId::CloseWindow);
    EXPECT_EQ(state_->hover.row, -1);

    // From the frame down onto a row: the frame's leave notice keeps the row the pointer is on.
    const POINT row = RowCentre(3);
    ASSERT_TRUE(SetCursorPos(row.x, row.y));
    SendMessageW(window_, WM_NCMOUSELEAVE, 0, 0);
    ui::PaneView view;
    BuildRowPresentation(view, state_->activePane, &state_->places);
    EXPECT_EQ(state_->hover.element, ui::ElementId::Item);
    EXPECT_EQ(state_->hover.row, ui::PaneViewSourceIndex(view, 3));

    // Off the window altogether, the frame's leave notice clears the hover.
    ASSERT_TRUE(SetCursorPos(kWidth / 2, kHeight + 100));
    ASSERT_NE(WindowFromPoint(POINT{kWidth / 2, kHeight + 100}), window_);
    SendMessageW(window_, WM_NCMOUSELEAVE, 0, 0);
    EXPECT_EQ(state_->hover.element, ui::ElementId::None);
    EXPECT_EQ(state_->hover.row, -1);
}

}  // namespace
}  // namespace quorl
