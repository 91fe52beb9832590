// Tabs and panes torn off real shown windows of this process and dragged with the pointer
// (SendInput) through the system's move loop: the distance that tears a tab off, a window of one
// tab that follows its tab and drops into another strip or at a pane's edge, a drop onto a tab of
// four panes, the rest over the source window, Esc putting a torn tab or pane back, a release over
// the desktop, a drag message that comes after the release, and a settings page that never leaves
// its tab.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/input/pane_hover.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/tab_drag.h"
#include "app/panes/window_ops/tab_drag_state.h"
#include "app/panes/window_ops/tab_drop_target.h"
#include "app/panes/window_ops/tab_tear_out.h"
#include "tests/app/move_loop_driver.h"
#include "tests/app/shown_window.h"
#include "tests/app/panes/window_ops/tab_drag_fixture.h"
#include "tests/support/text.h"
#include "tests/support/wine.h"

namespace quorl {
namespace {

using test::FollowAlong;
using test::InMoveLoop;
using test::LeftButton;
using test::MovePointerTo;
using test::MovingWindow;
using test::PressKey;
using test::WindowRectOf;
using test::move_input::WaitUntil;

// The drag's clock as the script thread sets it.
std::atomic<uint64_t> g_clock{1000};
uint64_t ScriptClock() { return g_clock.load(); }

bool SamePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

POINT Offset(POINT point, LONG dx, LONG dy) { return POINT{point.x + dx, point.y + dy}; }

// While it lives, breaks any move loop the UI thread enters (Esc, then a release), for the steps
// of a test in which no drag may start: a tear-off that comes when it should not fails the test
// instead of leaving the UI thread in a loop that waits for a release.
class LoopWatch {
public:
    explicit LoopWatch(DWORD ui_thread)
        : thread_([this, ui_thread] {
              while (!stop_) {
                  if (InMoveLoop(ui_thread)) {
                      entered_ = true;
                      PressKey(VK_ESCAPE);
                      LeftButton(false);
                      WaitUntil([&] { return !InMoveLoop(ui_thread); }, 3000);
                  }
                  Sleep(5);
              }
          }) {}
    ~LoopWatch() {
        stop_ = true;
        thread_.join();
    }
    LoopWatch(const LoopWatch&) = delete;
    LoopWatch& operator=(const LoopWatch&) = delete;

    bool Entered() const { return entered_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> entered_{false};
    std::thread thread_;
};

class TabTearOffTest : public test::TabDragWindowTest {
protected:
    void SetUp() override {
        TabDragWindowTest::SetUp();
        ui_thread_ = GetCurrentThreadId();
    }

    void TearDown() override {
        LeftButton(false);
        SetDragClock(nullptr);
        TabDragWindowTest::TearDown();
    }

    // What a move loop that Esc was to end showed: it ran to its end, it started after the move, the
    // keys reached this process, and Esc ended the loop.
    struct EscapedMove {
        bool finished = false;
        bool in_loop = false;
        bool keys = false;
        bool ended_by_esc = false;
    };

    // With the button held on a drag handle: moves the pointer to `to`, lets the torn window follow
    // it, presses Esc in the move loop when keys reach this process, and lets go.
    EscapedMove EscapeTheMoveLoop(POINT to) {
        std::atomic<bool> in_loop{false};
        std::atomic<bool> keys{false};
        std::atomic<bool> ended_by_esc{false};
        test::MoveLoopDriver driver;
        const bool finished = driver.Run(
            [&] {
                MovePointerTo(to);
                in_loop = driver.WaitForLoop();
                const HWND moving = MovingWindow(ui_thread_);
                if (moving != nullptr) FollowAlong(moving, to, kDesktop, 3);
                keys = KeysReachUs();
                if (keys) {
                    PressKey(VK_ESCAPE);
                    ended_by_esc = WaitUntil([&] { return !InMoveLoop(ui_thread_); }, 3000);
                }
                LeftButton(false);
            },
            [] { return true; }, test::MoveLoopDriver::kScriptMs);
        return {finished, in_loop, keys, ended_by_esc};
    }

    // The program's window that is none of `known`.
    AppState* OtherWindow(std::initializer_list<const AppState*> known) const {
        for (const auto& [handle, state] : first_->shared.windows.Entries()) {
            if (std::find(known.begin(), known.end(), state) == known.end()) return state;
        }
        return nullptr;
    }

    // The middle of strip entry `index` in screen coordinates.
    static POINT TabMiddle(AppState& state, size_t index) {
        const std::vector<std::optional<RECT>> rects = StripRects(state);
        if (index >= rects.size() || !rects[index]) return POINT{};
        const RECT& r = *rects[index];
        return ToScreen(state, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }

    // A point of pane `pane`'s header that the window answers as that header, in screen coordinates.
    static std::optional<POINT> HeaderPoint(AppState& state, int32_t pane) {
        const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
        if (pane < 0 || static_cast<size_t>(pane) >= vm.panes.size()) return std::nullopt;
        const D2D1_RECT_F& rect = vm.panes[static_cast<size_t>(pane)].rect;
        for (LONG y = std::lround(rect.top) + 2; y < std::lround(rect.top) + 60; y += 3) {
            for (LONG x = std::lround(rect.left) + 40; x < std::lround(rect.right) - 40; x += 7) {
                const ui::HitResult hit = HitTestClientPoint(state, x, y);
                if (hit.element == ui::ElementId::PaneHeader && hit.pane == pane) return ToScreen(state, POINT{x, y});
            }
        }
        return std::nullopt;
    }

    // The button goes down at `screen` and the messages are handled until `taken` holds.
    static bool PressAt(POINT screen, const std::function<bool()>& taken) {
        MovePointerTo(screen);
        LeftButton(true);
        return test::PumpMessagesUntil(taken, 5000);
    }

    // The pointer goes to `screen` and the messages are handled until `window` has seen the move.
    static bool MoveOver(AppState& window, POINT screen) {
        MovePointerTo(screen);
        POINT client = screen;
        ScreenToClient(window.hwnd, &client);
        return test::PumpMessagesUntil([&] { return SamePoint(window.hover.last_point, client); }, 5000);
    }

    // Whether the foreground window is one of this thread's, which the keyboard then reaches.
    bool KeysReachUs() const {
        const HWND front = GetForegroundWindow();
        return front != nullptr && GetWindowThreadProcessId(front, nullptr) == ui_thread_;
    }

    static void ExpectIdleDrag() {
        const TabDragState& drag = ProcessTabDrag();
        EXPECT_EQ(drag.dragged_window, nullptr);
        EXPECT_EQ(drag.source_window, nullptr);
        EXPECT_EQ(drag.torn_window, nullptr);
        EXPECT_EQ(drag.pane_origin.window, nullptr);
        EXPECT_EQ(drag.hint_window, nullptr);
        EXPECT_EQ(drag.drop_target.window, nullptr);
        EXPECT_FALSE(drag.keyboard_hook) << "the hook went with the drag";
    }

    // Drags the one-tab window `moved` by its tab to `drop` (screen) in six steps and releases the
    // button there; answers whether the window went away within the time-out, and how many steps it
    // followed.
    static std::pair<bool, int> DragOneTabWindowTo(AppState& moved, POINT drop) {
        const HWND moved_window = moved.hwnd;
        const POINT press = TabMiddle(moved, 0);
        const POINT started = Offset(press, GetSystemMetrics(SM_CXDRAG) + 2, 0);
        if (!PressAt(press, [&] { return moved.pointer.parts.tabPressed; })) return {false, 0};
        std::atomic<int> followed{0};
        test::MoveLoopDriver driver;
        const bool finished = driver.Run(
            [&] {
                MovePointerTo(started);
                if (driver.WaitForLoop()) followed = FollowAlong(moved_window, started, drop, 6);
                LeftButton(false);
            },
            [&] { return !IsWindow(moved_window); }, test::MoveLoopDriver::kScriptMs);
        return {finished, followed.load()};
    }

    // A point over the desktop, away from every window the tests place.
    static constexpr POINT kDesktop{1500, 300};

    DWORD ui_thread_ = 0;
};

TEST_F(TabTearOffTest, APullOf23DipTearsNothingOffAndOf24DipTearsTheTabOffIntoAWindowOfItsOwn) {
    AppState* source = Window({L"A", L"B", L"C"}, kTargetRect, L"Work");
    ASSERT_NE(source, nullptr);
    const size_t windows = LiveWindowStateCount();
    const std::vector<std::optional<RECT>> rects = StripRects(*source);
    ASSERT_TRUE(rects[1]);
    const POINT press = TabMiddle(*source, 1);
    POINT press_client = press;
    ScreenToClient(source->hwnd, &press_client);
    const LONG pull = std::lround(kTearOffDistanceDip * source->dpiScale);
    const LONG short_pull = std::lround(23.0f * source->dpiScale);
    ASSERT_LT(short_pull, pull);

    ASSERT_TRUE(PressAt(press, [&] { return source->pointer.parts.tabPressed && source->pointer.parts.pressedTab == 1; }));
    {
        const LoopWatch watch(ui_thread_);
        EXPECT_TRUE(MoveOver(*source, Offset(press, 0, short_pull)));
        test::PumpWindowMessages();
        ASSERT_FALSE(watch.Entered()) << "a drag started at 23 DIP";
    }
    EXPECT_EQ(LiveWindowStateCount(), windows) << "23 DIP down tears nothing off";
    EXPECT_EQ(Strip(*source), "A,B,C");
    EXPECT_TRUE(source->pointer.parts.tabPressed) << "the press stays the strip's";
    EXPECT_FALSE(source->pointer.parts.tabDragging) << "no sideways movement, no reorder";

    // 24 DIP down, still without sideways movement, tears it off; the new window follows the
    // pointer to the desktop and stays there at the release.
    std::atomic<bool> in_loop{false};
    std::atomic<int> followed{0};
    std::string missed;
    test::MoveLoopDriver driver;
    const bool finished = driver.Run(
        [&] {
            MovePointerTo(Offset(press, 0, pull));
            in_loop = driver.WaitForLoop();
            const HWND moving = MovingWindow(ui_thread_);
            if (moving != nullptr) followed = FollowAlong(moving, Offset(press, 0, pull), kDesktop, 4, &missed);
            LeftButton(false);
        },
        [] { return true; }, test::MoveLoopDriver::kScriptMs);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(in_loop) << "the torn window entered the move loop";
    EXPECT_EQ(followed, 4) << "the torn window followed the pointer;" << missed;
    AppState* torn = OtherWindow({first_.get(), source});
    ASSERT_NE(torn, nullptr);
    EXPECT_EQ(LiveWindowStateCount(), windows + 1);
    EXPECT_EQ(Strip(*torn), "B") << "released over the desktop, the tab stays in its own window";
    EXPECT_EQ(Strip(*source), "A,C");
    EXPECT_TRUE(IsWindowVisible(torn->hwnd));
    EXPECT_FALSE(Layered(torn->hwnd)) << "opaque again";
    EXPECT_FALSE(source->pointer.parts.tabPressed) << "the strip's press ended with the tear-off";
    ExpectIdleDrag();

    // The pointer holds the new window's first tab where it held the pressed one.
    const std::vector<std::optional<RECT>> torn_rects = StripRects(*torn);
    ASSERT_FALSE(torn_rects.empty());
    ASSERT_TRUE(torn_rects[0]);
    POINT released = kDesktop;
    ScreenToClient(torn->hwnd, &released);
    EXPECT_NEAR(released.x - torn_rects[0]->left, press_client.x - rects[1]->left, 1);
    EXPECT_NEAR(released.y, press_client.y, 1);
}

TEST_F(TabTearOffTest, AOneTabWindowFollowsItsTabAndDropsItIntoAnotherStripAndIsDestroyed) {
    AppState* target = Window({L"B1", L"B2", L"B3"}, kTargetRect, L"Work");
    AppState* moved = Window({L"A"}, kDraggedRect, L"Moved");
    ASSERT_TRUE(target && moved);
    const HWND moved_window = moved->hwnd;
    const POINT press = TabMiddle(*moved, 0);
    const std::vector<std::optional<RECT>> rects = StripRects(*target);
    ASSERT_TRUE(rects[0]);
    // Just right of the first tab's middle: the insertion position 1.
    const POINT over = ToScreen(*target, POINT{(rects[0]->left + rects[0]->right) / 2 + 3, rects[0]->top + 4});
    const POINT started = Offset(press, GetSystemMetrics(SM_CXDRAG) + 2, 0);
    ASSERT_TRUE(PressAt(press, [&] { return moved->pointer.parts.tabPressed; }));

    std::atomic<bool> in_loop{false};
    std::atomic<int> followed{0};
    std::atomic<bool> invisible{false};
    test::MoveLoopDriver driver;
    const bool finished = driver.Run(
        [&] {
            MovePointerTo(started);
            in_loop = driver.WaitForLoop();
            followed += FollowAlong(moved_window, started, kDesktop, 3);
            followed += FollowAlong(moved_window, kDesktop, over, 5);
            // Over the program's windows the card stands for the tab and the window is not seen.
            invisible = WaitUntil([&] { return Alpha(moved_window) == 0; }, 3000);
            LeftButton(false);
        },
        [&] { return !IsWindow(moved_window); }, test::MoveLoopDriver::kScriptMs);
    EXPECT_TRUE(finished) << "dropped, the emptied window was destroyed";
    EXPECT_TRUE(in_loop) << "the window followed its tab in the move loop";
    EXPECT_EQ(followed, 8) << "the whole window moved with the pointer";
    EXPECT_TRUE(invisible);
    EXPECT_FALSE(IsWindow(moved_window));
    EXPECT_EQ(Strip(*target), "B1,A,B2,B3") << "at the insertion position";
    EXPECT_EQ(target->tabs.active_tab, 1u) << "the dropped tab is active there";
    EXPECT_EQ(target->drop_insert_index, -1) << "the marker went with the drag";
    EXPECT_FALSE(target->drag_hint.visible) << "so did the card";
    ExpectIdleDrag();
    if (!test::IsRunningUnderWine()) {
        EXPECT_EQ(GetForegroundWindow(), target->hwnd) << "the target window is in front";
    } else if (GetForegroundWindow() != target->hwnd) {
        GTEST_SKIP() << "Wine did not bring the target window to the foreground, which Windows does";
    }
}

TEST_F(TabTearOffTest, ADropAtTheLeftEdgeOfAOnePaneTabMakesItTwoPanesWithTheDroppedOneLeft) {
    AppState* target = Window({L"B"}, kTargetRect, L"Work");
    AppState* moved = Window({L"A"}, kDraggedRect, L"Moved");
    ASSERT_TRUE(target && moved);
    const HWND moved_window = moved->hwnd;
    const app::LayoutRect panes = ClientPanesRect(*target);
    const POINT edge = ToScreen(*target, POINT{std::lround(panes.left) + 6, std::lround((panes.top + panes.bottom) / 2)});

    const auto [finished, followed] = DragOneTabWindowTo(*moved, edge);
    EXPECT_TRUE(finished);
    EXPECT_EQ(followed, 6);
    EXPECT_FALSE(IsWindow(moved_window));
    ASSERT_EQ(target->tabs.tabs.size(), 1u);
    EXPECT_EQ(Strip(*target), "A+B") << "two panes, the dropped one on the left";
    EXPECT_TRUE(target->drop_preview.empty());
    EXPECT_FALSE(target->drop_on_panes);
    ExpectIdleDrag();
}

TEST_F(TabTearOffTest, ADropOntoATabOfFourPanesAddsANewTabAfterTheActiveOne) {
    AppState* target = Window({L"X", L"Y"}, kTargetRect, L"Work");
    AppState* moved = Window({L"A"}, kDraggedRect, L"Moved");
    ASSERT_TRUE(target && moved);
    target->tabs.tabs[0] = Tab(L"X", 4);
    target->tabs.active_tab = 0;
    SyncActiveTab(*target);
    const HWND moved_window = moved->hwnd;
    const app::LayoutRect panes = ClientPanesRect(*target);
    const POINT edge = ToScreen(*target, POINT{std::lround(panes.left) + 6, std::lround(panes.top + (panes.bottom - panes.top) / 4)});

    const auto [finished, followed] = DragOneTabWindowTo(*moved, edge);
    EXPECT_TRUE(finished);
    EXPECT_EQ(followed, 6);
    EXPECT_FALSE(IsWindow(moved_window));
    EXPECT_EQ(Strip(*target), "X+X1+X2+X3,A,Y") << "a new tab after the active one";
    EXPECT_EQ(target->tabs.active_tab, 1u);
    ExpectIdleDrag();
}

// Over its own source window's panes the torn tab's drop waits for a rest of 150 ms, read from the
// drag's clock, which the script sets: a release before it leaves the tab in its new window, one
// after it drops the tab where the pointer is.
TEST_F(TabTearOffTest, OverTheSourcesPanesTheDropIsArmedOnlyAfter150MsAtRest) {
    SetDragClock(ScriptClock);
    for (const uint64_t rested : {uint64_t{149}, uint64_t{150}}) {
        SCOPED_TRACE(std::to_string(rested) + " ms at rest");
        AppState* source = Window({L"A", L"B"}, kTargetRect, L"Work");
        ASSERT_NE(source, nullptr);
        const POINT press = TabMiddle(*source, 1);
        const LONG pull = std::lround(kTearOffDistanceDip * source->dpiScale) + 4;
        const app::LayoutRect panes = ClientPanesRect(*source);
        const POINT rest = ToScreen(*source, POINT{std::lround(panes.left) + 8, std::lround((panes.top + panes.bottom) / 2)});
        ASSERT_TRUE(PressAt(press, [&] { return source->pointer.parts.tabPressed; }));

        std::atomic<int> followed{0};
        test::MoveLoopDriver driver;
        const bool finished = driver.Run(
            [&] {
                g_clock = 1000;
                MovePointerTo(Offset(press, 0, pull));
                const HWND moving = driver.WaitForLoop() ? MovingWindow(ui_thread_) : nullptr;
                if (moving != nullptr) {
                    followed += FollowAlong(moving, Offset(press, 0, pull), kDesktop, 2);
                    // The rest begins where the pointer comes to the panes.
                    followed += FollowAlong(moving, kDesktop, rest, 4);
                    g_clock = 1000 + rested;
                    // A move within the rest's distance looks at the clock again.
                    followed += FollowAlong(moving, rest, Offset(rest, 1, 1), 1);
                }
                LeftButton(false);
            },
            [] { return true; }, test::MoveLoopDriver::kScriptMs);
        EXPECT_TRUE(finished);
        EXPECT_EQ(followed, 7);
        AppState* torn = OtherWindow({first_.get(), source});
        if (rested < kDwellMs) {
            ASSERT_NE(torn, nullptr) << "the release left the tab in the new window";
            EXPECT_EQ(Strip(*torn), "B");
            EXPECT_EQ(Strip(*source), "A");
            EXPECT_TRUE(IsWindowVisible(torn->hwnd));
        } else {
            EXPECT_EQ(torn, nullptr) << "the drop took the tab out of the new window, which is gone";
            EXPECT_EQ(Strip(*source), "B+A") << "dropped at the left edge of its own source's panes";
        }
        EXPECT_FALSE(source->drop_on_panes);
        EXPECT_FALSE(source->drag_hint.visible);
        ExpectIdleDrag();
        CloseExtraWindows();
        Pump();
    }
}

TEST_F(TabTearOffTest, EscPutsATornPaneBackIntoItsTabAtItsPlaceWithItsRatios) {
    AppState* source = Window({L"A", L"Z"}, kTargetRect, L"Work");
    ASSERT_NE(source, nullptr);
    auto three = Tab(L"P", 3);
    three->layout_root->ApplyRatios({0.35f, 0.6f});
    const std::wstring layout = app::LayoutText(three->layout_root.get());
    source->tabs.tabs[0] = std::move(three);
    source->tabs.active_tab = 0;
    SyncActiveTab(*source);
    const uint64_t holder = source->tabs.tabs[0]->serial;
    std::vector<float> ratios;
    app::CollectSplitRatios(source->tabs.tabs[0]->layout_root.get(), ratios);
    ASSERT_EQ(Strip(*source), "P+P1+P2,Z");
    Pump();
    const std::optional<POINT> header = HeaderPoint(*source, 1);
    ASSERT_TRUE(header) << "the second pane's header";
    const POINT started = Offset(*header, GetSystemMetrics(SM_CXDRAG) + 4, GetSystemMetrics(SM_CYDRAG) + 4);
    ASSERT_TRUE(PressAt(*header, [&] { return source->pane_drag_armed; }));

    const EscapedMove escaped = EscapeTheMoveLoop(started);
    EXPECT_TRUE(escaped.finished);
    EXPECT_TRUE(escaped.in_loop) << "the pane was torn off into a window that follows the pointer";
    if (!escaped.keys) GTEST_SKIP() << "Wine gave none of the test's windows the foreground, so Esc would go elsewhere";
    EXPECT_TRUE(escaped.ended_by_esc);
    EXPECT_EQ(OtherWindow({first_.get(), source}), nullptr) << "the window of the torn pane is gone";
    EXPECT_EQ(Strip(*source), "P+P1+P2,Z") << "back in its tab at its place";
    ASSERT_EQ(source->tabs.tabs.size(), 2u);
    const app::LayoutTab& back = *source->tabs.tabs[0];
    EXPECT_EQ(back.serial, holder);
    EXPECT_EQ(test::Narrow(app::LayoutText(back.layout_root.get())), test::Narrow(layout));
    std::vector<float> ratios_after;
    app::CollectSplitRatios(back.layout_root.get(), ratios_after);
    EXPECT_EQ(ratios_after, ratios) << "with its former ratios";
    EXPECT_EQ(source->tabs.active_tab, 0u);
    ExpectIdleDrag();
}

TEST_F(TabTearOffTest, EscPutsATornTabBackAtItsIndex) {
    AppState* source = Window({L"A", L"B", L"C"}, kTargetRect, L"Work");
    ASSERT_NE(source, nullptr);
    const POINT press = TabMiddle(*source, 1);
    const LONG pull = std::lround(kTearOffDistanceDip * source->dpiScale) + 4;
    ASSERT_TRUE(PressAt(press, [&] { return source->pointer.parts.tabPressed; }));

    const EscapedMove escaped = EscapeTheMoveLoop(Offset(press, 0, pull));
    EXPECT_TRUE(escaped.finished);
    EXPECT_TRUE(escaped.in_loop);
    if (!escaped.keys) GTEST_SKIP() << "Wine gave none of the test's windows the foreground, so Esc would go elsewhere";
    EXPECT_TRUE(escaped.ended_by_esc);
    EXPECT_EQ(OtherWindow({first_.get(), source}), nullptr) << "the torn window is gone";
    EXPECT_EQ(Strip(*source), "A,B,C") << "back at its index";
    EXPECT_EQ(source->tabs.active_tab, 1u);
    ExpectIdleDrag();
    if (!test::IsRunningUnderWine()) {
        EXPECT_EQ(GetForegroundWindow(), source->hwnd) << "the source window is in front";
    } else if (GetForegroundWindow() != source->hwnd) {
        GTEST_SKIP() << "Wine did not bring the source window to the foreground, which Windows does";
    }
}

TEST_F(TabTearOffTest, ADragMessageThatComesAfterTheReleaseStartsNoDrag) {
    AppState* source = Window({L"A", L"B"}, kTargetRect, L"Work");
    ASSERT_NE(source, nullptr);
    LeftButton(false);
    test::PumpWindowMessages();
    ASSERT_GE(GetAsyncKeyState(VK_LBUTTON), 0) << "the button is up";
    MovePointerTo(kDesktop);
    test::PumpWindowMessages();
    // What an earlier pane tear-off left behind, whose window never handled its drag.
    ProcessTabDrag().pane_origin = TornPaneOrigin{source->hwnd, source->tabs.tabs[0]->serial, {}};
    const HWND made = TearOffTab(*source, 1, POINT{40, 10});
    ASSERT_NE(made, nullptr);
    const RECT placed = WindowRectOf(made);
    EXPECT_EQ(ProcessTabDrag().torn_window, made);
    EXPECT_EQ(ProcessTabDrag().pane_origin.window, nullptr) << "a plain tab has no pane to put back";
    // The drag message was posted to the new window; handling it finds the button up.
    {
        const LoopWatch watch(ui_thread_);
        Pump();
        EXPECT_FALSE(watch.Entered()) << "a move loop started";
    }
    const TabDragState& drag = ProcessTabDrag();
    EXPECT_EQ(drag.torn_window, nullptr) << "the drag message was handled";
    EXPECT_EQ(drag.dragged_window, nullptr) << "no drag started";
    EXPECT_FALSE(drag.keyboard_hook);
    ASSERT_TRUE(IsWindow(made));
    AppState* torn = FindRegisteredWindow(made);
    ASSERT_NE(torn, nullptr);
    EXPECT_EQ(Strip(*torn), "B") << "the torn tab stays in its new window";
    EXPECT_EQ(Strip(*source), "A");
    const RECT now = WindowRectOf(made);
    EXPECT_EQ(now.left, placed.left) << "and the window where it was made";
    EXPECT_EQ(now.top, placed.top);
    // Made under the pointer: the grab point of its client area lies there.
    POINT grab{40, 10};
    ClientToScreen(made, &grab);
    EXPECT_EQ(grab.x, kDesktop.x);
    EXPECT_EQ(grab.y, kDesktop.y);
}

TEST_F(TabTearOffTest, ATabTornOffAMaximizedWindowTakesItsRestoredSizeWithTheGrabFromTheCorner) {
    AppState* source = Window({L"A", L"B"}, kTargetRect, L"Work");
    ASSERT_NE(source, nullptr);
    ShowWindow(source->hwnd, SW_MAXIMIZE);
    Pump();
    if (!IsZoomed(source->hwnd)) GTEST_SKIP() << "Wine did not maximize the window";
    const RECT restored = NormalPlacementRect(source->hwnd);
    ASSERT_GT(restored.right - restored.left, 0);
    LeftButton(false);
    MovePointerTo(kDesktop);
    Pump();
    const HWND made = TearOffTab(*source, 0, POINT{40, 10});
    ASSERT_NE(made, nullptr);
    Pump();
    const RECT placed = WindowRectOf(made);
    EXPECT_EQ(placed.right - placed.left, restored.right - restored.left) << "the restored width";
    EXPECT_EQ(placed.bottom - placed.top, restored.bottom - restored.top) << "the restored height";
    // A maximized window's client area starts at its corner.
    EXPECT_EQ(placed.left, kDesktop.x - 40);
    EXPECT_EQ(placed.top, kDesktop.y - 10);
    AppState* torn = FindRegisteredWindow(made);
    ASSERT_NE(torn, nullptr);
    EXPECT_EQ(Strip(*torn), "A");
    EXPECT_EQ(Strip(*source), "B");
}

TEST_F(TabTearOffTest, APaneShowingTheSettingsPageIsNeverTornOff) {
    AppState* source = Window({L"A", L"Z"}, kTargetRect, L"Work");
    ASSERT_NE(source, nullptr);
    source->tabs.tabs[0] = Tab(L"P", 2);
    source->tabs.tabs[0]->panes[1]->path = L"quorl:settings";
    source->tabs.active_tab = 0;
    SyncActiveTab(*source);
    Pump();
    const size_t windows = LiveWindowStateCount();
    const std::optional<POINT> header = HeaderPoint(*source, 1);
    ASSERT_TRUE(header) << "the settings pane's header";
    ASSERT_TRUE(PressAt(*header, [&] { return source->pane_drag_armed; })) << "its header press arms the drag";
    const POINT moved = Offset(*header, GetSystemMetrics(SM_CXDRAG) + 6, GetSystemMetrics(SM_CYDRAG) + 6);
    {
        const LoopWatch watch(ui_thread_);
        EXPECT_TRUE(MoveOver(*source, moved));
        test::PumpWindowMessages();
        EXPECT_FALSE(watch.Entered()) << "a torn-off window followed the pointer";
    }
    EXPECT_FALSE(source->pane_drag_armed) << "the move past the drag distance used the press up";
    EXPECT_EQ(LiveWindowStateCount(), windows) << "no window was made";
    EXPECT_EQ(Strip(*source), "P+quorl:settings,Z") << "the pane stays in its tab";
    EXPECT_EQ(source->tabs.active_tab, 0u);
    EXPECT_EQ(ProcessTabDrag().dragged_window, nullptr);
    LeftButton(false);
    test::PumpWindowMessages();
}

}  // namespace
}  // namespace quorl
