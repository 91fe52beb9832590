// The toast of a shown main window: where its frame shows the card, how the window procedure hands it
// its timer, keys and clicks, and a marquee of the pane that passes over the card and ends on it.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "app/input/marquee.h"
#include "app/input/pane_hover.h"
#include "app/input/pane_input.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "tests/app/shown_window.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/popups/toast.h"

namespace quorl {
namespace {

// The client size in pixels that the suite forces on its window. The pixel checks measure the
// card's gaps to the right and bottom edges against it.
constexpr int kWidth = 600;
constexpr int kHeight = 520;
// An id from the WM_APP range that the toast posts when its card is clicked. As no other message
// in these tests uses it, PeekMessageW can filter for exactly this one.
constexpr UINT kCardCommand = WM_APP + 0x3F00;

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }
// Compares the three low bytes one by one and ignores the top byte. A difference of up to 6 counts
// as equal: 0x10 against 0x16 is the same, 0x10 against 0x17 differs.
bool Differs(uint32_t a, uint32_t b) {
    for (const int shift : {0, 8, 16}) {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > 6) return true;
    }
    return false;
}

// The casts drop the fraction, so edges at 10 and 15 give 12.
POINT Centre(const D2D1_RECT_F& r) {
    return POINT{static_cast<LONG>((r.left + r.right) / 2), static_cast<LONG>((r.top + r.bottom) / 2)};
}

// One window, its state and its folders serve the whole suite, so SetUp has to put back whatever
// an earlier test may have changed.
class ToastWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The apartment is made first and released last, so that the window and its state live
        // entirely inside it.
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        // Two files keep the listing short, which leaves the empty list space above the card that
        // the marquee test presses on.
        for (int i = 1; i <= 2; ++i) test::WriteBytes(folder_->Child(L"file" + std::to_wstring(i) + L".txt"), "x");
        files_ = std::make_unique<test::TempDir>();
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 40, 40, kWidth, kHeight);
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        // The client area is what the card is placed in; the frame may take some of the window.
        RECT client{};
        GetClientRect(window_, &client);
        RECT outer{};
        GetWindowRect(window_, &outer);
        // Adds to the outer size what the client area lacks: an outer width of 600 with a client
        // width of 584 becomes 616. SWP_NOMOVE makes the two zeros meaningless, and HWND_TOPMOST
        // keeps ordinary windows from covering this one.
        SetWindowPos(window_, HWND_TOPMOST, 0, 0, (outer.right - outer.left) + kWidth - client.right,
                     (outer.bottom - outer.top) + kHeight - client.bottom, SWP_NOMOVE);
        UpdateWindow(window_);
        test::PumpWindowMessages();
    }

    static void TearDownTestSuite() {
        // The window goes first, while the state it was created with still exists. The pump then
        // dispatches what is left in the queue before that state is freed.
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        files_.reset();
        folder_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        RECT client{};
        GetClientRect(window_, &client);
        ASSERT_EQ(client.right, kWidth);
        // The system pointer rests outside the window, so that only the test's messages move over it.
        SetCursorPos(kWidth + 200, kHeight + 200);
        SetButton(false);
        EndMarquee(*state_);
        ClearPressState(*state_);
        state_->highContrastForced = false;
        NavigateTo(*state_, folder_->Path());
        // The listing arrives while messages are pumped. Comparing its path with the pane's rules
        // out a listing that still belongs to another folder.
        ASSERT_TRUE(test::PumpMessagesUntil(
            [] {
                const app::Tab& pane = *state_->activePane;
                return !pane.loading && pane.listing && pane.listing_path == pane.path;
            },
            5000));
        // Comes after the pumping, so that a toast shown while messages ran is gone as well.
        state_->toast.Hide(window_);
    }

    void TearDown() override {
        SetButton(false);
        // A test that stops between a press and its release would otherwise leave the mouse
        // captured for the next one.
        if (GetCapture() == window_) ReleaseCapture();
        state_->toast.Hide(window_);
        state_->highContrastForced = false;
    }

    // The thread's key state as the handlers read it.
    static void SetButton(bool down) {
        // SetKeyboardState changes the table that GetKeyState reads on this thread, not the
        // physical keys. 0x80 is the bit for a key that is down; the modifiers are cleared so that
        // they cannot change what a click means.
        BYTE keys[256]{};
        GetKeyboardState(keys);
        keys[VK_LBUTTON] = down ? 0x80 : 0x00;
        keys[VK_CONTROL] = keys[VK_SHIFT] = keys[VK_MENU] = 0;
        SetKeyboardState(keys);
    }
    // The key table is set before the message, so that a handler finds the same button state there
    // and in wParam. The window belongs to this thread, so SendMessageW runs its procedure
    // directly and the effects can be checked on return.
    static LRESULT Send(UINT message, POINT p, bool button) {
        SetButton(button);
        return SendMessageW(window_, message, button ? MK_LBUTTON : 0, MAKELPARAM(p.x, p.y));
    }

    // The image goes into files_ and not into folder_, whose listing the pane shows.
    static test::Pixels Frame(const wchar_t* name) { return test::DrawnFrame(*state_, files_->Child(name)); }

    // A warning toast (it never expires) drawn once, so that its card has its place.
    static void ShowDrawnToast(int32_t command) {
        state_->toast.Show(window_, L"Copy stopped", std::wstring(), true, command);
        // Backdates the toast so that its entrance is over when the frame is drawn; cardRect then
        // holds the resting place that the tests aim at.
        state_->toast.shownAt -= 1000;
        ASSERT_FALSE(Frame(L"toast.png").Empty());
        ASSERT_GT(state_->toast.cardRect.right, state_->toast.cardRect.left);
    }

    // Static because SetUpTestSuite and TearDownTestSuite are static and run once, while each test
    // gets a fixture object of its own.
    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<test::TempDir> files_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
};

TEST_F(ToastWindowTest, TheFrameShowsThePlainCardAtTheBottomRight) {
    // High contrast draws the card flat and in place from its first frame: no shadow, no entrance.
    state_->highContrastForced = true;
    const test::Pixels calm = Frame(L"calm.png");
    ASSERT_EQ(calm.width, kWidth);
    state_->toast.Show(window_, L"Copied", std::wstring(), false, 0);
    const test::Pixels shown = Frame(L"shown.png");
    ASSERT_EQ(shown.width, kWidth);
    // The box starts inverted, so that the first differing pixel sets all four edges. If no pixel
    // differed, the width would come out as -600 and the check below would fail.
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            if (!Differs(calm.At(x, y), shown.At(x, y))) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // The edges found are inclusive, hence the + 1. Columns 224 to 583 give a width of 360 and a
    // gap of 600 - 584 = 16; rows 426 to 471 give a height of 46 and a gap of 520 - 472 = 48.
    EXPECT_EQ(right + 1 - left, 360) << "the card's width";
    EXPECT_EQ(kWidth - (right + 1), 16) << "its gap to the right edge";
    EXPECT_EQ(kHeight - (bottom + 1), 48) << "its bottom above the client bottom";
    EXPECT_EQ(bottom + 1 - top, 46) << "a title without a message";
    EXPECT_EQ(static_cast<int>(state_->toast.cardRect.left), left);
}

TEST_F(ToastWindowTest, TheWindowProcedureHandsTheToastItsTimerKeysAndClicks) {
    ShowDrawnToast(kCardCommand);
    ui::Toast& toast = state_->toast;
    // The entrance is over: the timer's tick stops the timer of a notice that does not expire.
    EXPECT_EQ(SendMessageW(window_, WM_TIMER, ui::Toast::kTimerId, 0), 0);
    EXPECT_TRUE(toast.visible);
    EXPECT_EQ(SendMessageW(window_, WM_KEYDOWN, VK_ESCAPE, 0), 0);
    EXPECT_FALSE(toast.visible) << "Esc closes the toast";

    ShowDrawnToast(kCardCommand);
    // Six pixels in from the left edge is on the card but clear of its close button.
    const POINT body{static_cast<LONG>(toast.cardRect.left) + 6, Centre(toast.cardRect).y};
    Send(WM_LBUTTONDOWN, body, true);
    EXPECT_TRUE(toast.pressed);
    EXPECT_FALSE(state_->pointer.empty.pressed) << "the press on the card is not the pane's";
    Send(WM_LBUTTONUP, body, false);
    MSG posted{};
    // The command is posted, so it waits in the queue after the release returns. PM_REMOVE takes
    // it out, or the last check of this test would find it again.
    EXPECT_TRUE(PeekMessageW(&posted, window_, kCardCommand, kCardCommand, PM_REMOVE)) << "the card's command";
    EXPECT_FALSE(toast.visible);
    EXPECT_EQ(GetCapture(), nullptr);

    ShowDrawnToast(0);
    const POINT close = Centre(toast.closeRect);
    Send(WM_LBUTTONDOWN, close, true);
    Send(WM_LBUTTONUP, close, false);
    EXPECT_FALSE(toast.visible) << "the close button";
    EXPECT_FALSE(PeekMessageW(&posted, window_, kCardCommand, kCardCommand, PM_REMOVE));
}

// A drag that began in the pane keeps the pointer until its release, so the card under it is
// neither hovered nor clicked.
TEST_F(ToastWindowTest, AMarqueeThatEndsOverTheCardEnds) {
    ShowDrawnToast(kCardCommand);
    const ui::Toast& toast = state_->toast;
    const D2D1_RECT_F list = ActivePaneListRect(*state_);
    // Empty list space above the card.
    const POINT start{Centre(toast.cardRect).x, static_cast<LONG>(toast.cardRect.top) - 30};
    // The press has to land inside the list and on its background, since a press on an item or
    // outside the list would not begin this marquee.
    ASSERT_GT(static_cast<float>(start.y), list.top);
    ASSERT_EQ(HitTestClientPoint(*state_, start.x, start.y).element, ui::ElementId::PaneBackground);
    const POINT on_card = Centre(toast.cardRect);

    Send(WM_LBUTTONDOWN, start, true);
    ASSERT_EQ(GetCapture(), window_);
    // Forty pixels each way, leading off from the card, are enough to turn the press into a
    // marquee.
    Send(WM_MOUSEMOVE, POINT{start.x - 40, start.y - 40}, true);
    ASSERT_TRUE(state_->pointer.empty.marqueeActive);
    Send(WM_MOUSEMOVE, on_card, true);
    EXPECT_EQ(state_->pointer.empty.current.x, on_card.x) << "the marquee follows the pointer over the card";
    EXPECT_EQ(state_->pointer.empty.current.y, on_card.y);
    EXPECT_FALSE(toast.hovered);
    Send(WM_LBUTTONUP, on_card, false);
    EXPECT_FALSE(state_->pointer.empty.marqueeActive) << "the release over the card ends the marquee";
    EXPECT_FALSE(state_->pointer.empty.pressed);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(toast.visible) << "a release that began elsewhere is no click on the card";
    MSG posted{};
    EXPECT_FALSE(PeekMessageW(&posted, window_, kCardCommand, kCardCommand, PM_REMOVE));

    // Afterwards the card takes the pointer again.
    Send(WM_MOUSEMOVE, on_card, false);
    EXPECT_TRUE(toast.hovered);
}

}  // namespace
}  // namespace quorl
