// The progress window as a real window: statuses held back on an injected clock, the speed samples,
// Esc and the close box, the details toggle and the prompt's size, the footer's clicks, and the
// back buffer of what it draws.

#include "ui/popups/operation_window.h"

#include "core/ui_language.h"
#include "tests/support/frame_colours.h"
#include "tests/support/render_harness.h"
#include "tests/support/synthesised_input.h"
#include "ui/graphics/theme.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorl::ui {
namespace {

using ops::OpStatus;
using ops::OpType;

// Baseline status: 5 of 10 items and 50 percent, so the bar is half filled. No unit or rate is
// set, so a test that needs speed samples sets both itself. The task number is what ties statuses
// together: pass the same one to continue an operation, another one to start a new one.
OpStatus ActiveStatus(uint32_t type, uint64_t task) {
    OpStatus s;
    s.active = true;
    s.cancellable = true;
    s.operationType = type;
    s.phase = ops::kPhaseRunning;
    s.taskSeq = task;
    s.percent = 50;
    s.sourceText = L"photos";
    s.destinationText = L"Backup";
    s.itemsTotal = 10;
    s.itemsDone = 5;
    return s;
}

// A status that asks for permission. `kind` goes straight into authorizationState, and only kind 2
// also sets permissionPromptShown, which the skip button depends on. It is not cancellable, unlike
// the status it is built from.
OpStatus Prompt(uint64_t task, int32_t kind) {
    OpStatus s = ActiveStatus(OpType::Copy, task);
    s.authorizationState = static_cast<uint32_t>(kind);
    s.permissionPromptShown = kind == 2;
    s.cancellable = false;
    return s;
}

// Handles one message at a time until `done` holds: while an operation runs, the window's frame
// timer and its repaints keep the queue from ever running dry under Wine's slow drawing.
bool HandleMessagesUntil(const std::function<bool()>& done, ULONGLONG timeout_ms) {
    // The deadline runs on the system's tick count, not on the injected clock, which stands still
    // unless a test moves it.
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    // The condition is tested before the deadline, so one that came true with the last message
    // handled still counts as success.
    while (!done()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        MSG message{};
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // A WM_QUIT is taken off the queue and dropped, so it cannot end the wait early.
            if (message.message != WM_QUIT) DispatchMessageW(&message);
        } else {
            // The wait is capped at 50 ms so that `done` is asked again even when no message
            // arrives. The subtraction cannot wrap, because `now` is below the deadline here; with
            // 20 ms left the wait is 20 ms.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 50)),
                                      QS_ALLINPUT);
        }
    }
    return true;
}

class OperationWindowTest : public ::testing::Test {
protected:
    // Runs once for the suite, so this small window outlives each test's own windows. No test
    // reads it.
    static void SetUpTestSuite() { keeper_ = std::make_unique<test::RenderWindow>(8, 8); }
    static void TearDownTestSuite() { keeper_.reset(); }

    void SetUp() override {
        // Button labels come from the UI language, so it is pinned to keep the measured layout the
        // same on every machine.
        InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        owner_ = std::make_unique<test::RenderWindow>(640, 480);
        OperationCallbacks callbacks;
        // Each callback only counts or records its call. They capture the fixture, which is fine
        // as long as the window is destroyed before the fixture's members are.
        callbacks.cancel = [this] { ++cancels_; };
        callbacks.pause = [this] { ++pauses_; };
        callbacks.resume = [this] { ++resumes_; };
        callbacks.dismissed = [this] { ++dismissals_; };
        callbacks.retryAuthorization = [this](uint64_t id) { retries_.push_back(id); };
        callbacks.skipItem = [this](uint64_t id) { skips_.push_back(id); };
        // Set before Create, so that times taken from then on are already the injected ones. The
        // lambda reads now_ at each call, so assigning now_ is enough to move time.
        window_.SetClockForTesting([this] { return now_; });
        ASSERT_TRUE(window_.Create(owner_->Hwnd(), std::move(callbacks)));
        // The bar test builds its Theme from these same two arguments in order to compare colours;
        // change both together.
        window_.SetTheme(false, test::kTestAccent);
    }
    void TearDown() override {
        // The window goes before its owner: Windows destroys owned windows along with their owner,
        // which would leave window_ holding a dead handle.
        window_.Destroy();
        owner_.reset();
    }

    // One tick of the window's frame timer at the injected time.
    void TickAt(uint64_t time) {
        // The time is set first because SendMessageW runs the handler before it returns. Tests on
        // the injected clock do not pump the queue, so the real timer adds no ticks between these.
        now_ = time;
        SendMessageW(window_.Handle(), WM_TIMER, 1, 0);
    }
    RECT Frame() const {
        RECT frame{};
        GetWindowRect(window_.Handle(), &frame);
        return frame;
    }
    // Rounds to the nearest pixel, with halves going up: 268 DIP is 402 pixels at scale 1.5, and
    // 18 DIP at 1.25 is 22.5, so 23.
    int Dip(float length) const { return static_cast<int>(std::lround(length * window_.Scale())); }
    // Lays the buttons out afresh from the status on display, which may be older than the last one
    // set while a status is held back. Call it again after a change of status, size or details, as
    // the rectangles are client pixels for that moment only.
    OperationButtonRects Rects() {
        RECT client{};
        GetClientRect(window_.Handle(), &client);
        // The layout measures labels with these text formats, and a test may ask for rectangles
        // before anything has been painted.
        window_.Drawing().EnsureTextFormats();
        return LayoutOperationButtons(MakeOperationButtons(window_.Displayed(), window_.Expanded()), window_.Drawing(),
                                      static_cast<float>(client.right), static_cast<float>(client.bottom),
                                      window_.Scale());
    }
    // Presses and releases at the centre of a client rectangle. Both messages go straight to the
    // window procedure, so the real pointer, hit testing and hover play no part.
    void ClickAt(const D2D1_RECT_F& rect) {
        const LPARAM point = MAKELPARAM(static_cast<int>((rect.left + rect.right) / 2),
                                        static_cast<int>((rect.top + rect.bottom) / 2));
        SendMessageW(window_.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, point);
        SendMessageW(window_.Handle(), WM_LBUTTONUP, 0, point);
    }
    // The frame the window's WM_PAINT drew, as its back buffer held it when it was presented.
    test::Pixels Picture() {
        // Copying is on for a single paint. RDW_UPDATENOW has WM_PAINT handled inside the call, so
        // the copy exists by the time it is switched off again.
        SetFrameCopyEnabled(true);
        RedrawWindow(window_.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        SetFrameCopyEnabled(false);
        Compositor& graphics = window_.Graphics();
        EXPECT_TRUE(graphics.frameCopy);
        // EXPECT_TRUE does not leave the function, so an absent copy has to return empty pixels
        // here instead of being dereferenced.
        if (!graphics.frameCopy) return {};
        return test::ReadBitmap(graphics.deviceContext.Get(), graphics.frameCopy.Get());
    }

    // Declared first and so destroyed last: COM stays initialised until the windows below are
    // gone.
    test::ComApartment com_;
    static inline std::unique_ptr<test::RenderWindow> keeper_;
    std::unique_ptr<test::RenderWindow> owner_;
    OperationWindow window_;
    // The times written out in the tests build on this start; the first sample, for instance, is
    // taken at exactly 10000.
    uint64_t now_ = 10000;
    int cancels_ = 0;
    int pauses_ = 0;
    int resumes_ = 0;
    int dismissals_ = 0;
    std::vector<uint64_t> retries_;
    std::vector<uint64_t> skips_;
};

TEST_F(OperationWindowTest, IsCreatedHiddenAtItsSizeAndCreatingAgainKeepsTheWindow) {
    const HWND hwnd = window_.Handle();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(window_.IsVisible());
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    EXPECT_STREQ(name, kOperationWindowClass);
    EXPECT_NE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_NOREDIRECTIONBITMAP, 0);
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    // Masking checks that all four bits are set and leaves the window free to carry other styles.
    EXPECT_EQ(style & (WS_POPUP | WS_THICKFRAME | WS_MINIMIZEBOX | WS_SYSMENU),
              WS_POPUP | WS_THICKFRAME | WS_MINIMIZEBOX | WS_SYSMENU);
    const RECT frame = Frame();
    EXPECT_EQ(frame.right - frame.left, Dip(460));
    EXPECT_EQ(frame.bottom - frame.top, Dip(268));
    // The second call reports success although its callbacks are empty, and the handle stays the
    // same.
    EXPECT_TRUE(window_.Create(owner_->Hwnd(), {}));
    EXPECT_EQ(window_.Handle(), hwnd);

    window_.Show(false);
    EXPECT_TRUE(window_.IsVisible());
    window_.Hide();
    EXPECT_FALSE(window_.IsVisible());
}

// A move to a screen of another DPI: the window takes the suggested rectangle, draws at the new
// scale, and a prompt keeps it no smaller than its size at that scale.
TEST_F(OperationWindowTest, ADpiChangeTakesTheSuggestedRectangleAndTheNewScale) {
    window_.Show(false);
    window_.SetStatus(Prompt(5, 2));
    // 690 by 402 is the 460 by 268 DIP window at 144 DPI: 144 / 96 = 1.5, 460 * 1.5 = 690 and 268
    // * 1.5 = 402.
    RECT suggested{40, 30, 40 + 690, 30 + 402};
    // Only the message is sent; the screen keeps its own DPI. The new scale can therefore only
    // come from wParam, which carries the DPI in both words.
    SendMessageW(window_.Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_FLOAT_EQ(window_.Scale(), 1.5f);
    EXPECT_FLOAT_EQ(window_.Drawing().scale, 1.5f);
    const RECT frame = Frame();
    EXPECT_EQ(frame.left, suggested.left);
    EXPECT_EQ(frame.top, suggested.top);
    EXPECT_EQ(frame.right - frame.left, 690);
    EXPECT_EQ(frame.bottom - frame.top, 402);
    // Starts at zero, so the sizes checked below must have been written by the window.
    MINMAXINFO limits{};
    SendMessageW(window_.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 690);
    EXPECT_EQ(limits.ptMinTrackSize.y, 402);
    const test::Pixels pixels = Picture();
    ASSERT_FALSE(pixels.Empty());
    RECT client{};
    GetClientRect(window_.Handle(), &client);
    EXPECT_EQ(pixels.width, client.right) << "the frame is drawn at the new size";
}

TEST_F(OperationWindowTest, AStatusThatLeavesAPromptIsHeld400MsAfterItArrives) {
    window_.Show(false);
    window_.SetStatus(Prompt(5, 2));
    ASSERT_EQ(window_.Displayed().authorizationState, 2u);

    // The hold counts from the arrival of the new status, not from when the prompt appeared: 10100
    // + 400 = 10500. The tick at 10499 still shows the prompt and the one at 10500 applies the
    // held status.
    now_ = 10100;
    window_.SetStatus(ActiveStatus(OpType::Copy, 5));
    EXPECT_TRUE(window_.HasPending());
    EXPECT_EQ(window_.Displayed().authorizationState, 2u) << "the prompt stays on screen";
    TickAt(10499);
    EXPECT_EQ(window_.Displayed().authorizationState, 2u);
    TickAt(10500);
    EXPECT_FALSE(window_.HasPending());
    EXPECT_EQ(window_.Displayed().authorizationState, 0u);

    // A prompt shown again while a status is held is shown at once and drops the held one.
    now_ = 11000;
    // Going from a running status into a prompt is not delayed; only leaving one is.
    window_.SetStatus(Prompt(5, 1));
    EXPECT_EQ(window_.Displayed().authorizationState, 1u);
    now_ = 11100;
    window_.SetStatus(ActiveStatus(OpType::Copy, 5));
    ASSERT_TRUE(window_.HasPending());
    now_ = 11200;
    window_.SetStatus(Prompt(5, 2));
    EXPECT_FALSE(window_.HasPending());
    EXPECT_EQ(window_.Displayed().authorizationState, 2u);
    // The status set at 11100 would have come due at 11500. A tick after that which still shows
    // the prompt proves it was dropped, not just late.
    TickAt(11700);
    EXPECT_EQ(window_.Displayed().authorizationState, 2u);

    // Another operation is never held back.
    now_ = 12000;
    // A prompt is on display, so the same status for task 5 would be held; the new task number
    // alone lets it through.
    window_.SetStatus(ActiveStatus(OpType::Copy, 6));
    EXPECT_FALSE(window_.HasPending());
    EXPECT_EQ(window_.Displayed().taskSeq, 6u);
}

TEST_F(OperationWindowTest, AStatusThatEndsARetryFiftyMsInIsHeldUntil350MsAfterTheRetryBegan) {
    window_.Show(false);
    window_.SetStatus(Prompt(5, 2));
    now_ = 20000;
    // A retry is the same prompt with runningElevated set. The status that ends it is still a
    // prompt, so the 400 ms hold for leaving a prompt does not come into play.
    OpStatus retrying = Prompt(5, 2);
    retrying.runningElevated = true;
    window_.SetStatus(retrying);
    ASSERT_TRUE(window_.Displayed().runningElevated);

    // This hold counts from the start of the retry, not from the arrival of the status: 20000 +
    // 350 = 20350, though the status came at 20050.
    now_ = 20050;
    window_.SetStatus(Prompt(5, 2));
    EXPECT_TRUE(window_.HasPending());
    TickAt(20349);
    EXPECT_TRUE(window_.Displayed().runningElevated) << "Retrying… stays";
    TickAt(20350);
    EXPECT_FALSE(window_.Displayed().runningElevated);

    // A retry that ended long after it began is applied at once.
    now_ = 30000;
    window_.SetStatus(retrying);
    // 400 ms after the retry began, past the 350 ms minimum, so nothing is left to wait for.
    now_ = 30400;
    window_.SetStatus(Prompt(5, 2));
    EXPECT_FALSE(window_.HasPending());
    EXPECT_FALSE(window_.Displayed().runningElevated);
}

TEST_F(OperationWindowTest, SamplesAreTakenEvery250MsUpTo120AndANewOperationClearsThemAndThePress) {
    window_.Show(false);
    OpStatus s = ActiveStatus(OpType::Copy, 5);
    // With the unit set to items the graph samples itemRate.
    s.progressUnit = ops::kUnitItems;
    s.itemRate = 7;
    window_.SetStatus(s);
    // The first tick samples at once, and the next sample is due 250 ms later: nothing at 10249, a
    // second one at 10250.
    TickAt(10000);
    ASSERT_EQ(window_.Samples().size(), 1u);
    EXPECT_DOUBLE_EQ(window_.Samples().back(), 7.0);
    TickAt(10249);
    EXPECT_EQ(window_.Samples().size(), 1u);
    TickAt(10250);
    EXPECT_EQ(window_.Samples().size(), 2u);

    // Only the transferring phase feeds the graph; a negative rate is nothing.
    s.phase = ops::kPhaseFinishing;
    window_.SetStatus(s);
    TickAt(10500);
    EXPECT_DOUBLE_EQ(window_.Samples().back(), 0.0);
    s.phase = ops::kPhaseRunning;
    s.itemRate = -3;
    window_.SetStatus(s);
    TickAt(10750);
    EXPECT_DOUBLE_EQ(window_.Samples().back(), 0.0);
    s.itemRate = 9;
    window_.SetStatus(s);
    // Four samples (7, 7, 0, 0) are already stored and 130 more arrive, from 11000 to 43250. Of
    // these 134 the oldest 14 are dropped, which takes away the first four and ten of the nines,
    // so the front reads 9.
    for (int i = 0; i < 130; ++i) TickAt(11000 + 250 * static_cast<uint64_t>(i));
    EXPECT_EQ(window_.Samples().size(), 120u);
    EXPECT_DOUBLE_EQ(window_.Samples().front(), 9.0) << "the oldest samples went first";

    // The point is worked out while task 5 is on display and used again for the release, so both
    // halves of the click hit the same spot across the change of operation.
    const OperationButtonRects rects = Rects();
    const LPARAM cancel = MAKELPARAM(static_cast<int>((rects.cancel.left + rects.cancel.right) / 2),
                                     static_cast<int>((rects.cancel.top + rects.cancel.bottom) / 2));
    // Only the button press is sent; the window remembers which button it hit until the release.
    SendMessageW(window_.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, cancel);
    ASSERT_EQ(window_.Pressed(), kOperationCancel);
    window_.SetStatus(ActiveStatus(OpType::Move, 6));
    EXPECT_TRUE(window_.Samples().empty());
    EXPECT_EQ(window_.Pressed(), kOperationNone);
    SendMessageW(window_.Handle(), WM_LBUTTONUP, 0, cancel);
    EXPECT_EQ(cancels_, 0) << "the press belonged to the operation before";

    // The timer stops with the operation.
    OpStatus done = ActiveStatus(OpType::Move, 6);
    done.active = false;
    done.phase = ops::kPhaseFinished;
    window_.SetStatus(done);
    // Long past any sampling interval, so a window that still sampled would have stored something
    // by now.
    TickAt(60000);
    EXPECT_TRUE(window_.Samples().empty());
}

TEST_F(OperationWindowTest, EscCancelsARunningCopyAndHidesAFinishedOne) {
    window_.Show(false);
    window_.SetStatus(ActiveStatus(OpType::Copy, 5));
    SendMessageW(window_.Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(cancels_, 1);
    EXPECT_EQ(dismissals_, 0);
    EXPECT_TRUE(window_.IsVisible());
    // Closing takes the same path as Esc: while the copy runs it asks to cancel and leaves the
    // window open.
    SendMessageW(window_.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(cancels_, 2);

    OpStatus done = ActiveStatus(OpType::Copy, 5);
    // `active` stays true, so the finished phase alone turns Esc from cancelling into dismissing.
    done.phase = ops::kPhaseFinished;
    window_.SetStatus(done);
    SendMessageW(window_.Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(cancels_, 2);
    EXPECT_EQ(dismissals_, 1);
    EXPECT_FALSE(window_.IsVisible());
}

TEST_F(OperationWindowTest, TheCloseBoxWhileTheBinIsEmptiedHidesWithoutCancelling) {
    window_.Show(false);
    // The status is still marked cancellable, so it is the operation type that makes the close box
    // hide the window without cancelling.
    OpStatus bin = ActiveStatus(OpType::EmptyRecycleBin, 8);
    bin.percent = -1;
    window_.SetStatus(bin);
    UpdateWindow(window_.Handle());
    const OperationButtonRects rects = Rects();
    POINT point{static_cast<LONG>((rects.close.left + rects.close.right) / 2),
                static_cast<LONG>((rects.close.top + rects.close.bottom) / 2)};
    // Synthesised input goes through the system's pointer, which works in screen coordinates,
    // unlike the client points ClickAt sends.
    ClientToScreen(window_.Handle(), &point);
    test::MovePointerTo(point);
    // The pointer move reaches the window through its queue. Waiting for the hover makes sure the
    // move has been handled before the button goes down.
    ASSERT_TRUE(HandleMessagesUntil([this] { return window_.Hovered() == kOperationClose; }, 10000));
    test::LeftButton(true);
    test::LeftButton(false);
    EXPECT_TRUE(HandleMessagesUntil([this] { return !window_.IsVisible(); }, 10000));
    EXPECT_EQ(cancels_, 0);
    EXPECT_EQ(dismissals_, 1);
}

TEST_F(OperationWindowTest, TheDetailsToggleSwitchesBetween268And424DipAboutTheCentre) {
    window_.Show(false);
    window_.SetStatus(ActiveStatus(OpType::Copy, 5));
    // Taken before the toggle, since the expanded frame is compared with it.
    const RECT collapsed = Frame();
    ClickAt(Rects().details);
    ASSERT_TRUE(window_.Expanded());
    const RECT expanded = Frame();
    EXPECT_EQ(expanded.bottom - expanded.top, Dip(424));
    EXPECT_EQ(expanded.right - expanded.left, collapsed.right - collapsed.left);
    // The extra 156 DIP is split in two: at scale 1 the top edge moves up by 78 pixels and the
    // rest goes below.
    EXPECT_EQ(expanded.top, collapsed.top - (Dip(424) - Dip(268)) / 2) << "half above";

    // Collapsing gives 268 DIP whatever height the user dragged to.
    SetWindowPos(window_.Handle(), nullptr, 0, 0, expanded.right - expanded.left, Dip(500),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The rectangles are asked for again because the window has changed height since the first
    // click, and the layout depends on the client's height.
    ClickAt(Rects().details);
    EXPECT_FALSE(window_.Expanded());
    EXPECT_EQ(Frame().bottom - Frame().top, Dip(268));
}

TEST_F(OperationWindowTest, APromptKeepsTheWindowAtLeast460By268DipWithoutItResizesFreely) {
    window_.Show(false);
    window_.SetStatus(ActiveStatus(OpType::Copy, 5));
    SetWindowPos(window_.Handle(), nullptr, 0, 0, 300, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    MINMAXINFO info{};
    // Preset to 1 by 1, so the check holds both when the window leaves the minimum alone and when
    // it sets a small one.
    info.ptMinTrackSize = POINT{1, 1};
    SendMessageW(window_.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_LT(info.ptMinTrackSize.x, Dip(460));
    EXPECT_EQ(Frame().right - Frame().left, 300);

    // Setting the prompt enlarges the 300 by 150 window at once; it does not wait for the next
    // resize to apply the minimum.
    window_.SetStatus(Prompt(5, 1));
    EXPECT_EQ(Frame().right - Frame().left, Dip(460));
    EXPECT_EQ(Frame().bottom - Frame().top, Dip(268));
    SendMessageW(window_.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, Dip(460));
    EXPECT_EQ(info.ptMinTrackSize.y, Dip(268));
}

TEST_F(OperationWindowTest, PauseResumeRetryAndSkipReactOnlyWhereTheyMayAndMinimiseMinimises) {
    window_.Show(false);
    OpStatus s = ActiveStatus(OpType::Copy, 5);
    // The counters are never reset, so the expected numbers are running totals: the paused row
    // still shows the one pause from the row before. Pause and resume share one button, and the
    // phase decides which callback it calls.
    const struct {
        uint32_t phase;
        int pauses;
        int resumes;
    } cases[] = {
        {ops::kPhaseConflict, 0, 0},
        {ops::kPhaseCancelling, 0, 0},
        {ops::kPhaseRunning, 1, 0},
        {ops::kPhasePaused, 1, 1},
    };
    for (const auto& c : cases) {
        s.phase = c.phase;
        window_.SetStatus(s);
        ClickAt(Rects().pause);
        EXPECT_EQ(pauses_, c.pauses) << c.phase;
        EXPECT_EQ(resumes_, c.resumes) << c.phase;
    }

    // Task 7 follows task 5, so this status is shown at once. runningElevated marks the retry as
    // under way.
    OpStatus asked = Prompt(7, 2);
    asked.runningElevated = true;
    window_.SetStatus(asked);
    ClickAt(Rects().retry);
    ClickAt(Rects().skip);
    EXPECT_TRUE(retries_.empty()) << "nothing reacts while retrying";
    EXPECT_TRUE(skips_.empty());
    // Moves past the 350 ms a retry stays on screen; otherwise the next status would be held and
    // the buttons would still not react.
    now_ += 1000;
    window_.SetStatus(Prompt(7, 2));
    ASSERT_FALSE(window_.Displayed().runningElevated);
    ClickAt(Rects().retry);
    ClickAt(Rects().skip);
    // The callbacks receive the task number of the displayed status. One entry each also shows
    // that the earlier clicks left nothing behind.
    EXPECT_EQ(retries_, std::vector<uint64_t>{7});
    EXPECT_EQ(skips_, std::vector<uint64_t>{7});

    // The retry button keeps its width when its label becomes the retrying text.
    const float width = Rects().retry.right - Rects().retry.left;
    window_.SetStatus(asked);
    EXPECT_FLOAT_EQ(Rects().retry.right - Rects().retry.left, width);

    ClickAt(Rects().minimize);
    EXPECT_TRUE(IsIconic(window_.Handle()));
    window_.Show(false);
    EXPECT_FALSE(IsIconic(window_.Handle())) << "showing restores a minimised window";
}

TEST_F(OperationWindowTest, TheCaptionDragsTheWindowAndItsBoxesAreClientArea) {
    window_.Show(false);
    const OperationButtonRects rects = Rects();
    // WM_NCHITTEST carries screen coordinates, so the client point is converted before it is
    // packed into lParam.
    const auto hitAt = [this](float x, float y) {
        POINT point{static_cast<LONG>(x), static_cast<LONG>(y)};
        ClientToScreen(window_.Handle(), &point);
        return SendMessageW(window_.Handle(), WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    };
    // 18 DIP down lies in the caption row, and x = 200 DIP is clear of its boxes. The last check
    // uses the same x at 150 DIP, where the window no longer drags.
    EXPECT_EQ(hitAt(static_cast<float>(Dip(200)), static_cast<float>(Dip(18))), HTCAPTION);
    EXPECT_EQ(hitAt((rects.close.left + rects.close.right) / 2, (rects.close.top + rects.close.bottom) / 2), HTCLIENT);
    EXPECT_EQ(hitAt((rects.minimize.left + rects.minimize.right) / 2, static_cast<float>(Dip(18))), HTCLIENT);
    EXPECT_EQ(hitAt(static_cast<float>(Dip(200)), static_cast<float>(Dip(150))), HTCLIENT);
}

// What the bar shows is read back from the window's own back buffer.
TEST_F(OperationWindowTest, TheBarIsFilledInThePhasesColourAndTheDetailsDrawTheSpeedGraph) {
    window_.Show(false);
    const Theme theme = BuildTheme(false, test::kTestAccent);
    const float s = window_.Scale();
    RECT client{};
    GetClientRect(window_.Handle(), &client);
    // The width is turned back into DIP and the bar's margins taken off. For a client 460 DIP wide
    // c is 420, which puts the two points at 126.5 and 335.5 DIP, either side of the half-way mark
    // at 231.
    const float c = client.right / s - 40;
    // A quarter of the way along a half-filled bar, and three quarters along it.
    const int filledX = static_cast<int>((22 + (c - 2) * 0.25f) * s);
    const int emptyX = static_cast<int>((22 + (c - 2) * 0.75f) * s);
    const int barY = static_cast<int>(103 * s);

    // The paused and conflict phases share one colour. The failed row is inactive and takes its
    // colour from the theme instead of a fixed value.
    const struct {
        uint32_t phase;
        bool active;
        uint32_t rgb;
    } cases[] = {
        {ops::kPhaseRunning, true, 0x0EA5E9},
        {ops::kPhasePaused, true, 0xF59E0B},
        {ops::kPhaseConflict, true, 0xF59E0B},
        {ops::kPhaseFailed, false, test::ToRgb(theme.danger)},
    };
    for (const auto& k : cases) {
        OpStatus st = ActiveStatus(OpType::Copy, 5);
        st.phase = k.phase;
        st.active = k.active;
        window_.SetStatus(st);
        const test::Pixels pixels = Picture();
        ASSERT_FALSE(pixels.Empty());
        // The filled point must match closely (12), while the empty point must differ clearly
        // (40), so a shade in between fails one of the two checks.
        EXPECT_TRUE(test::NearRgb(pixels.At(filledX, barY), k.rgb, 12)) << k.phase << " " << std::hex << pixels.At(filledX, barY);
        EXPECT_FALSE(test::NearRgb(pixels.At(emptyX, barY), k.rgb, 40)) << k.phase << " " << std::hex << pixels.At(emptyX, barY);
    }

    OpStatus unknown = ActiveStatus(OpType::Copy, 5);
    unknown.percent = -1;
    window_.SetStatus(unknown);
    const test::Pixels empty = Picture();
    EXPECT_FALSE(test::NearRgb(empty.At(filledX, barY), 0x0EA5E9, 40)) << "an unknown percent leaves the bar empty";

    // The speed graph: blue area and line in the graph box once samples exist.
    OpStatus fast = ActiveStatus(OpType::Copy, 5);
    // Unit and rate are set so that ticks will store samples. None has been sent yet, so the graph
    // starts without any.
    fast.progressUnit = ops::kUnitItems;
    fast.itemRate = 4;
    window_.SetStatus(fast);
    ClickAt(Rects().details);
    ASSERT_TRUE(window_.Expanded());
    // Counts pixels near the graph's blue inside the graph box. Its bounds are DIP times the
    // scale; with c = 420 it scans x from 32 to 428 and y from 210 to 306.
    const auto blueInGraph = [&](const test::Pixels& pixels) {
        int count = 0;
        for (int y = static_cast<int>(210 * s); y < static_cast<int>(306 * s); ++y) {
            for (int x = static_cast<int>(32 * s); x < static_cast<int>((10 + c - 2) * s); ++x) {
                if (test::NearRgb(pixels.At(x, y), 0x0284C7, 30)) ++count;
            }
        }
        return count;
    };
    // The baseline is taken with the details open but before any tick, so blue that does not come
    // from samples cancels out.
    const int before = blueInGraph(Picture());
    for (int i = 0; i < 8; ++i) {
        fast.itemRate = 2 + i;
        // The status goes in before the tick because the tick samples the rate on display. The
        // task number stays 5, so the samples build up: rates 2 to 9, one every 250 ms.
        window_.SetStatus(fast);
        TickAt(40000 + 250 * static_cast<uint64_t>(i));
    }
    const int after = blueInGraph(Picture());
    // The margin of 200 pixels keeps a few blended edge pixels from passing as a graph.
    EXPECT_GT(after, before + 200) << before << " " << after;
}

}  // namespace
}  // namespace quorl::ui
