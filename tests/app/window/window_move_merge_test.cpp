// The system's move loop as the drags use it, with the pointer moved by SendInput: the messages it
// sends and when it ends, and the merge of a window moved by its title bar over another window's
// strip, its translucency there, Esc before the release, and a resize that never merges.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/input/pane_hover.h"
#include "app/panes/window_ops/tab_drag.h"
#include "app/panes/window_ops/tab_drag_state.h"
#include "tests/app/move_loop_driver.h"
#include "tests/app/panes/window_ops/tab_drag_fixture.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using test::FollowAlong;
using test::LeftButton;
using test::MovePointerTo;
using test::PressKey;
using test::WindowRectOf;
using test::move_input::WaitUntil;

// What a plain window saw of the move loop; written on the UI thread, read by the script thread.
struct LoopRecord {
    std::atomic<int> entered{0};
    std::atomic<int> moving{0};
    std::atomic<int> exited{0};
    // Counts LoopTimerProc calls. The timer is set on WM_ENTERSIZEMOVE, so a count reached while
    // the button is still down shows that the move loop dispatches timer messages too.
    std::atomic<int> timers{0};
    // Upper left corner of the rectangle in the latest WM_MOVING, in screen coordinates.
    // Meaningful only once moving has gone up, since SetUp does not reset it.
    std::atomic<LONG> moving_left{0};
    std::atomic<LONG> moving_top{0};
};

// Global because LoopWindowProc and LoopTimerProc are plain callbacks that get no pointer to the
// fixture. SetUp clears the counters, so each test counts from zero.
LoopRecord g_loop;

// Kills its own timer first, because a timer set with SetTimer repeats until it is killed; one
// call is enough for the test.
void CALLBACK LoopTimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
    KillTimer(window, id);
    ++g_loop.timers;
}

LRESULT CALLBACK LoopWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ENTERSIZEMOVE:
            ++g_loop.entered;
            SetTimer(window, 1, 30, LoopTimerProc);
            break;
        case WM_MOVING: {
            // For WM_MOVING lParam points to the rectangle the window is about to take. It is
            // valid only during the message, so its corner is copied.
            const RECT* proposed = reinterpret_cast<const RECT*>(lParam);
            g_loop.moving_left = proposed->left;
            g_loop.moving_top = proposed->top;
            // Counted after the corner is stored: the script thread waits for this count to rise
            // and then reads the corner, and the other order could give it the previous one.
            ++g_loop.moving;
            break;
        }
        case WM_EXITSIZEMOVE:
            ++g_loop.exited;
            break;
        default:
            break;
    }
    // The recorded messages go on to the default handling as well. That handling is also what runs
    // the system's move loop, so returning early for some messages could change what is being
    // measured.
    return DefWindowProcW(window, message, wParam, lParam);
}

// The parameter goes to RunWindowMoveLoop as its torn argument and picks one of the two ways of
// starting the loop. A test presses the caption first, then enters the loop on its own thread
// while the driver's script moves the pointer.
class MoveLoopTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = LoopWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"QuorlMoveLoopTest";
        // The class stays registered when a test ends, so from the second test on this call fails
        // and CreateWindowExW uses the class that is already there. The result is therefore not
        // checked; a real failure shows up as a null window_.
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"move", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 400, 300,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        SetForegroundWindow(window_);
        // The messages of the window's creation and activation are handled before the counters are
        // cleared, so they cannot count towards the test.
        test::PumpWindowMessages();
        g_loop.entered = g_loop.moving = g_loop.exited = g_loop.timers = 0;
        // The drag state is shared by the whole process, so what an earlier test left in it, such
        // as escape_pressed, is cleared here.
        ProcessTabDrag() = TabDragState{};
    }
    void TearDown() override {
        // Released first, because a script that stopped early may have left the button down, and
        // the next test's press would then be no new press. The hook is removed while the drag
        // state is still intact; the state is reset only after the window is gone.
        LeftButton(false);
        RemoveEscapeHook();
        if (window_ != nullptr) DestroyWindow(window_);
        test::PumpWindowMessages();
        ProcessTabDrag() = TabDragState{};
        // Parks the pointer outside the rectangle at (300, 300) where the next test creates its
        // window.
        SetCursorPos(2, 2);
    }

    // Presses the button on the window's caption and takes the press message, which would start a
    // loop of its own, off the queue once it has arrived.
    POINT PressCaption() {
        const RECT start = WindowRectOf(window_);
        // 120 pixels in from the left edge, and below the top frame by half a caption height,
        // which is the middle of the title bar.
        const POINT grab{start.left + 120, start.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
        MovePointerTo(grab);
        LeftButton(true);
        const ULONGLONG deadline = GetTickCount64() + 3000;
        for (;;) {
            MSG message{};
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                // The press is returned without being dispatched. Every other message is
                // dispatched, so the window keeps working during the wait.
                if (message.message == WM_NCLBUTTONDOWN || message.message == WM_LBUTTONDOWN) return grab;
                DispatchMessageW(&message);
            }
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) break;
            // Sleeps until input arrives, at most 50 ms at a time and not beyond the deadline. The
            // subtraction is unsigned but cannot wrap, since the loop has already left when now
            // has reached the deadline.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 50)),
                                      QS_ALLINPUT);
        }
        // A non-fatal failure, since the fatal gtest macros work only in functions returning void
        // and this one has to return a point.
        ADD_FAILURE() << "the press never reached the window";
        return grab;
    }

    HWND window_ = nullptr;
};

// Measured under Wine: both ways of starting the loop send WM_ENTERSIZEMOVE, one WM_MOVING for each
// pointer move with the rectangle following the pointer, timers meanwhile, and WM_EXITSIZEMOVE; the
// loop returns at the button's release, and Esc (which the thread's keyboard hook sees) puts the
// window back where it was.
TEST_P(MoveLoopTest, TheLoopFollowsEveryMoveAndEndsAtTheRelease) {
    const bool torn = GetParam();
    const RECT start = WindowRectOf(window_);
    const POINT grab = PressCaption();
    constexpr int kSteps = 6;
    std::atomic<int> followed{0};
    std::atomic<bool> timer_in_loop{false};
    test::MoveLoopDriver driver;
    // The first lambda is the script, which plays the pointer while RunWindowMoveLoop holds this
    // thread until the move ends. Values the script hands to the checks are atomics for that
    // reason.
    const bool finished = driver.Run(
        [&] {
            for (int i = 1; i <= kSteps; ++i) {
                // Read before the pointer moves; read afterwards, it could already include the
                // message the wait is for, and the wait would then time out.
                const int before = g_loop.moving;
                MovePointerTo(POINT{grab.x + 15 * i, grab.y + 10 * i});
                // One missed move ends the script's steps, so a broken loop costs one 3 second
                // wait and not six. followed then stays below kSteps and the test fails.
                if (!WaitUntil([&] { return g_loop.moving > before; }, 3000)) break;
                // The window must keep its distance from the pointer: from a start at (300, 300),
                // step 2 has to propose the corner (330, 320).
                if (g_loop.moving_left == start.left + 15 * i && g_loop.moving_top == start.top + 10 * i) ++followed;
            }
            // Waited for before the release, because the loop ends with the release and a later
            // timer would prove nothing.
            timer_in_loop = WaitUntil([] { return g_loop.timers > 0; }, 3000);
            LeftButton(false);
        },
        [] { return true; }, 15000, [&] { RunWindowMoveLoop(window_, torn, grab); });
    EXPECT_TRUE(finished) << "the loop ended at the release";
    EXPECT_EQ(g_loop.entered, 1);
    EXPECT_EQ(g_loop.exited, 1);
    // A lower bound only: the loop may send more WM_MOVING messages than the script made moves.
    EXPECT_GE(g_loop.moving, kSteps);
    EXPECT_EQ(followed, kSteps) << "each WM_MOVING proposes the rectangle under the pointer";
    EXPECT_TRUE(timer_in_loop) << "timers run inside the loop";
    const RECT end = WindowRectOf(window_);
    EXPECT_EQ(end.left, start.left + 15 * kSteps);
    EXPECT_EQ(end.top, start.top + 10 * kSteps);
}

TEST_P(MoveLoopTest, EscEndsTheLoopWithTheWindowBackAndTheHookSeesIt) {
    const bool torn = GetParam();
    // Injected keys go to the foreground window, so without the foreground Esc would never reach
    // the loop under test.
    if (GetForegroundWindow() != window_) GTEST_SKIP() << "Wine did not give the window the foreground";
    InstallEscapeHook();
    const RECT start = WindowRectOf(window_);
    const POINT grab = PressCaption();
    test::MoveLoopDriver driver;
    const bool finished = driver.Run(
        [&] {
            const int before = g_loop.moving;
            MovePointerTo(POINT{grab.x + 40, grab.y + 30});
            // The window has to have started moving before Esc is pressed; otherwise the check
            // that it is back at its start could pass without anything being undone.
            WaitUntil([&] { return g_loop.moving > before; }, 3000);
            PressKey(VK_ESCAPE);
            // The button stays down until the loop has ended, so that Esc ends it and not the
            // release.
            WaitUntil([&] { return g_loop.exited > 0; }, 3000);
            LeftButton(false);
        },
        [] { return true; }, 15000, [&] { RunWindowMoveLoop(window_, torn, grab); });
    EXPECT_TRUE(finished);
    EXPECT_EQ(g_loop.exited, 1);
    EXPECT_TRUE(ProcessTabDrag().escape_pressed);
    const RECT end = WindowRectOf(window_);
    EXPECT_EQ(end.left, start.left);
    EXPECT_EQ(end.top, start.top);
}

INSTANTIATE_TEST_SUITE_P(BothStarts, MoveLoopTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the two runs in the test output: true becomes SysCommandMove
                             // and false CaptionPress.
                             return info.param ? std::string("SysCommandMove") : std::string("CaptionPress");
                         });

// Main windows moved by their title bars.
class WindowMoveMergeTest : public test::TabDragWindowTest {
protected:
    void TearDown() override {
        // The button goes up before the base class tears down, so no window is taken down with a
        // drag still held.
        LeftButton(false);
        TabDragWindowTest::TearDown();
    }

    // A point of the title band that nothing occupies, which the window answers as its caption.
    static bool CaptionPoint(AppState& state, POINT* screen) {
        const std::vector<std::optional<RECT>> rects = StripRects(state);
        // Without a visible first tab there is neither a height to search at nor a left limit for
        // the search, so the caller gets false and its ASSERT_TRUE stops the test.
        if (rects.empty() || !rects[0]) return false;
        const LONG y = (rects[0]->top + rects[0]->bottom) / 2;
        // Searches leftwards in steps of 4 pixels at half the first tab's height, from 160 pixels
        // inside the right edge down to the first tab's right edge. The first point that hits no
        // element wins.
        for (LONG x = ClientWidth(state) - 160; x > rects[0]->right; x -= 4) {
            if (HitTestClientPoint(state, x, y).element == ui::ElementId::None) {
                *screen = ToScreen(state, POINT{x, y});
                return true;
            }
        }
        return false;
    }

    static constexpr RECT kMovedRect{1100, 560, 1700, 960};
};

// Drags the moved window first over free ground, then onto the target's first tab, and releases
// there. The merge destroys the moved window, so after the drive the test uses only its saved
// handle and no longer the moved pointer.
TEST_F(WindowMoveMergeTest, OverAnotherStripTheWindowIsTranslucentAndTheReleaseMergesItThere) {
    AppState* target = Window({L"B1", L"B2", L"B3"}, kTargetRect, L"Work");
    AppState* moved = Window({L"A1", L"A2"}, kMovedRect, L"Moved");
    ASSERT_TRUE(target && moved);
    const HWND moved_window = moved->hwnd;
    const std::vector<std::optional<RECT>> rects = StripRects(*target);
    ASSERT_TRUE(rects[0] && rects[1]);
    // Just right of the first tab's middle, which puts the insertion position after B1. Left of
    // the middle the expected order B1,A1,A2,B2,B3 would not hold.
    const POINT over = ToScreen(*target, POINT{(rects[0]->left + rects[0]->right) / 2 + 2, rects[0]->top + 6});
    POINT grab{};
    ASSERT_TRUE(CaptionPoint(*moved, &grab));

    std::atomic<int> followed{0};
    std::atomic<bool> in_loop{false};
    std::string missed;
    // Starts at a value the check for 97 cannot accept, so a script that never gets this far fails
    // the test.
    std::atomic<int> alpha_over_strip{-2};
    std::atomic<bool> opaque_on_the_way{false};
    test::MoveLoopDriver driver;
    // The second lambda is the condition for being finished: the merge comes after the release, so
    // the run is over only when the window no longer exists.
    const bool finished = driver.Run(
        [&] {
            MovePointerTo(grab);
            LeftButton(true);
            // The pointer stays still until the loop runs, so that the loop gets all the moves
            // that follow.
            in_loop = driver.WaitForLoop();
            // Away from every strip first: the window stays opaque.
            followed += FollowAlong(moved_window, grab, POINT{grab.x - 60, grab.y + 40}, 3, &missed);
            opaque_on_the_way = !Layered(moved_window);
            followed += FollowAlong(moved_window, POINT{grab.x - 60, grab.y + 40}, over, 6, &missed);
            // Waits for the constant, then reads the value again, so a failure reports the alpha
            // the window really had.
            WaitUntil([&] { return Alpha(moved_window) == kMovedWindowAlpha; }, 3000);
            alpha_over_strip = Alpha(moved_window);
            LeftButton(false);
        },
        [&] { return !IsWindow(moved_window); }, test::MoveLoopDriver::kScriptMs);
    EXPECT_TRUE(finished) << "the window was merged and destroyed";
    EXPECT_TRUE(in_loop) << "the press on the caption started the system's move loop";
    // 3 steps on the way plus 6 to the strip.
    EXPECT_EQ(followed, 9) << "the window moved with the pointer:" << missed;
    EXPECT_TRUE(opaque_on_the_way);
    // A literal, while the script waits for kMovedWindowAlpha: changing the constant means
    // changing this number here and in the Esc test.
    EXPECT_EQ(alpha_over_strip, 97) << "translucent over the strip";
    EXPECT_FALSE(IsWindow(moved_window));
    EXPECT_EQ(Strip(*target), "B1,A1,A2,B2,B3") << "at the insertion position";
    EXPECT_EQ(target->drop_insert_index, -1) << "the marker went with the move";
    const TabDragState& drag = ProcessTabDrag();
    EXPECT_EQ(drag.dragged_window, nullptr);
    EXPECT_FALSE(drag.window_move_active);
    EXPECT_FALSE(drag.keyboard_hook);
}

TEST_F(WindowMoveMergeTest, EscBeforeTheReleaseCancelsTheMerge) {
    AppState* target = Window({L"B1", L"B2", L"B3"}, kTargetRect, L"Work");
    AppState* moved = Window({L"A1", L"A2"}, kMovedRect, L"Moved");
    ASSERT_TRUE(target && moved);
    const HWND moved_window = moved->hwnd;
    const RECT start = WindowRectOf(moved_window);
    const std::vector<std::optional<RECT>> rects = StripRects(*target);
    ASSERT_TRUE(rects[0]);
    const POINT over = ToScreen(*target, POINT{rects[0]->left + 4, rects[0]->top + 6});
    POINT grab{};
    ASSERT_TRUE(CaptionPoint(*moved, &grab));

    std::atomic<int> followed{0};
    std::atomic<bool> in_loop{false};
    std::string missed;
    std::atomic<int> alpha_over_strip{-2};
    std::atomic<bool> back{false};
    test::MoveLoopDriver driver;
    const bool finished = driver.Run(
        [&] {
            MovePointerTo(grab);
            LeftButton(true);
            in_loop = driver.WaitForLoop();
            followed += FollowAlong(moved_window, grab, over, 6, &missed);
            WaitUntil([&] { return Alpha(moved_window) == kMovedWindowAlpha; }, 3000);
            alpha_over_strip = Alpha(moved_window);
            PressKey(VK_ESCAPE);
            // The release follows only once the window's left edge is back at its start, so the
            // button goes up after the move was cancelled and not over the strip as a drop.
            back = WaitUntil([&] { return WindowRectOf(moved_window).left == start.left; }, 3000);
            LeftButton(false);
        },
        [] { return true; }, test::MoveLoopDriver::kScriptMs);
    EXPECT_TRUE(finished);
    // Checked after the run, because it is the press that should bring the window to the front.
    // Both conditions are needed: a window that has the foreground but did not go back is a real
    // failure and reaches the checks below.
    if (GetForegroundWindow() != moved_window && !back) {
        GTEST_SKIP() << "Wine did not give the moved window the foreground, so Esc went elsewhere";
    }
    EXPECT_TRUE(in_loop);
    EXPECT_EQ(followed, 6) << missed;
    EXPECT_EQ(alpha_over_strip, 97);
    EXPECT_TRUE(back) << "Esc ended the move where it began";
    // Fatal, because the next line reads the strip through moved, which must still belong to a
    // live window.
    ASSERT_TRUE(IsWindow(moved_window));
    EXPECT_EQ(Strip(*moved), "A1,A2");
    EXPECT_EQ(Strip(*target), "B1,B2,B3");
    EXPECT_FALSE(Layered(moved_window)) << "opaque again";
    EXPECT_EQ(target->drop_insert_index, -1);
    EXPECT_EQ(ProcessTabDrag().dragged_window, nullptr);
}

// Windows sends WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE for a resize as well as for a move, so those
// two messages alone do not tell them apart. The pointer ends over the target's second tab, where
// a moved window would merge.
TEST_F(WindowMoveMergeTest, AResizeOverAnotherStripNeverMerges) {
    AppState* target = Window({L"B1", L"B2", L"B3"}, kTargetRect, L"Work");
    AppState* moved = Window({L"A1", L"A2"}, kMovedRect, L"Moved");
    ASSERT_TRUE(target && moved);
    const HWND moved_window = moved->hwnd;
    const RECT start = WindowRectOf(moved_window);
    const std::vector<std::optional<RECT>> rects = StripRects(*target);
    ASSERT_TRUE(rects[1]);
    const POINT over = ToScreen(*target, POINT{(rects[1]->left + rects[1]->right) / 2, rects[1]->top + 6});
    // The left edge, grabbed inside its resize band.
    const POINT edge{start.left + 2, start.top + 200};
    // Makes sure the press will start a resize from the left edge. If the point answered as
    // anything else, the test could pass without a size loop having run.
    ASSERT_EQ(SendMessageW(moved_window, WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y)), HTLEFT);

    std::atomic<bool> resized{false};
    std::atomic<bool> in_loop{false};
    test::MoveLoopDriver driver;
    const bool finished = driver.Run(
        [&] {
            MovePointerTo(edge);
            LeftButton(true);
            in_loop = driver.WaitForLoop();
            for (int i = 1; i <= 6; ++i) {
                // Goes i sixths of the way from the edge to the strip. Multiplying before dividing
                // keeps the rounding small and makes step 6 land exactly on over.
                MovePointerTo(POINT{edge.x + (over.x - edge.x) * i / 6, edge.y + (over.y - edge.y) * i / 6});
                // The edge was grabbed 2 pixels inside the window, so the window's left side
                // settles 2 pixels left of the pointer.
                WaitUntil([&] { return WindowRectOf(moved_window).left == edge.x + (over.x - edge.x) * i / 6 - 2; },
                          3000);
            }
            resized = WindowRectOf(moved_window).left < start.left - 100;
            LeftButton(false);
        },
        [] { return true; }, test::MoveLoopDriver::kScriptMs);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(in_loop) << "the press on the edge started the system's size loop";
    EXPECT_TRUE(resized) << "the left edge followed the pointer";
    ASSERT_TRUE(IsWindow(moved_window));
    // A move would have carried the right side along; a resize from the left leaves it in place.
    EXPECT_EQ(WindowRectOf(moved_window).right, start.right) << "a resize, not a move";
    EXPECT_EQ(Strip(*moved), "A1,A2");
    EXPECT_EQ(Strip(*target), "B1,B2,B3");
    EXPECT_FALSE(Layered(moved_window));
    EXPECT_EQ(target->drop_insert_index, -1);
    EXPECT_EQ(ProcessTabDrag().dragged_window, nullptr);
    EXPECT_FALSE(ProcessTabDrag().window_move_active);
}

// Sends the enter and exit messages directly, without any pointer input, to check who owns the
// shared drag state. The first half runs while a drag of the target is under way, the second half
// with no drag.
TEST_F(WindowMoveMergeTest, AMoveWhileAnotherDragRunsOrOfAnEmptyWindowIsNoMerge) {
    AppState* target = Window({L"B1"}, kTargetRect, L"Work");
    AppState* moved = Window({L"A1"}, kMovedRect, L"Moved");
    ASSERT_TRUE(target && moved);
    // Makes the target the dragged window. The moved window's enter and exit messages must then
    // neither take over that drag nor end it.
    BeginDragOf(*target);
    SendMessageW(moved->hwnd, WM_ENTERSIZEMOVE, 0, 0);
    EXPECT_FALSE(ProcessTabDrag().window_move_active) << "another drag runs";
    EXPECT_EQ(ProcessTabDrag().dragged_window, target->hwnd);
    SendMessageW(moved->hwnd, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(ProcessTabDrag().dragged_window, target->hwnd) << "not the moved window's to end";
    // Clears the target's drag; with it still running, the next WM_ENTERSIZEMOVE would be turned
    // away like the first.
    ResetDrag();

    SendMessageW(moved->hwnd, WM_ENTERSIZEMOVE, 0, 0);
    ASSERT_TRUE(ProcessTabDrag().window_move_active);
    EXPECT_TRUE(ProcessTabDrag().keyboard_hook);
    // Shows that the placement at the start was recorded: the system requires length to be set
    // before a WINDOWPLACEMENT is read or applied.
    EXPECT_EQ(ProcessTabDrag().move_start_placement.length, sizeof(WINDOWPLACEMENT));
    // No move came: the end posts nothing.
    SendMessageW(moved->hwnd, WM_EXITSIZEMOVE, 0, 0);
    // Runs whatever the end of the move may have posted, so that a merge wrongly queued would show
    // in the checks below.
    Pump();
    EXPECT_TRUE(IsWindow(moved->hwnd));
    EXPECT_FALSE(ProcessTabDrag().window_move_active);
    EXPECT_FALSE(ProcessTabDrag().keyboard_hook);
}

}  // namespace
}  // namespace quorl
