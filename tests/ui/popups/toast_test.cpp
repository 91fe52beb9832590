// The toast on a real window: what each kind of notice keeps, its life counted on explicit ticks and paused
// while the pointer rests on the card, the presses and releases on its card, close button and actions,
// a window drag that passes over it, and where and how its two layouts are drawn.

#include "ui/popups/toast.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/render_harness.h"
#include "tests/support/text.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

using test::Pixels;

// Both messages lie between WM_APP and 0xBFFF, the range Posted() reads, and they differ, so a
// posted value tells an action from the card's own command.
constexpr UINT kFirstAction = WM_APP + 84;
constexpr UINT kBodyCommand = WM_APP + 61;
using quorl::test::kTestAccent;
// Left of and above the client area, so no rectangle of a drawn card contains it and nothing is
// highlighted.
constexpr POINT kNoPointer{-1, -1};

// Pixels are read as 0xRRGGBB; whatever sits in the top byte is ignored, here and in the helpers
// below.
int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }
int Red(uint32_t pixel) { return Channel(pixel, 16); }
int Green(uint32_t pixel) { return Channel(pixel, 8); }
int Blue(uint32_t pixel) { return Channel(pixel, 0); }
// The largest difference of a single channel, not a sum: 0x102030 against 0x142838 differs by 4, 8
// and 8, which gives 8. The tolerances in the tests are on this 0 to 255 scale.
int Distance(uint32_t a, uint32_t b) {
    return std::max({std::abs(Red(a) - Red(b)), std::abs(Green(a) - Green(b)), std::abs(Blue(a) - Blue(b))});
}

// Packs client coordinates the way mouse messages carry them, x in the low word and y in the high
// word; fractions are cut off.
LPARAM At(float x, float y) { return MAKELPARAM(static_cast<int>(x), static_cast<int>(y)); }
LPARAM Centre(const D2D1_RECT_F& r) { return At((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
// The same point as Centre, in the form that DrawAt takes for the pointer.
POINT CentrePoint(const D2D1_RECT_F& r) {
    return POINT{static_cast<LONG>((r.left + r.right) / 2), static_cast<LONG>((r.top + r.bottom) / 2)};
}

// The inclusive box of the pixels that differ from `ground` by more than `tolerance`; left > right when none.
struct Box {
    // The start values are beyond the size of the frames here, so the first differing pixel
    // replaces all four. An untouched box keeps right at -1, which is what tests check for
    // "nothing drawn".
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
Box ChangedBox(const Pixels& pixels, uint32_t ground, int tolerance = 24) {
    Box box;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            // A difference equal to the tolerance still counts as ground, so faint shading does
            // not widen the box.
            if (Distance(pixels.At(x, y), ground) <= tolerance) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// One window serves the whole suite, while each test has its own toasts and themes. A test usually
// shows a toast, draws a frame so that its rectangles exist, aims mouse messages at those
// rectangles, and then checks the toast's fields, the mouse capture and the messages posted to the
// window. Times are passed in as offsets from shownAt, so no test waits.
class ToastTest : public ::testing::Test {
protected:
    // The client size that SetUp restores; the tests that resize the window rely on it and do not
    // put it back themselves.
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 400;

    static void SetUpTestSuite() {
        // The window is created after the apartment and reset before it, so its whole life falls
        // inside the apartment's.
        com_ = std::make_unique<test::ComApartment>();
        window_ = std::make_unique<test::RenderWindow>(kWidth, kHeight);
    }
    static void TearDownTestSuite() {
        window_.reset();
        com_.reset();
    }

    void SetUp() override {
        // A fatal failure here makes the framework skip the test body, so no test runs against a
        // window that is not ready.
        ASSERT_TRUE(window_->Ready()) << test::Narrow(window_->Compositor().lastError);
        window_->ResizeClient(kWidth, kHeight);
        // Drains what an earlier test left in the queue, so that the first Posted() of the test
        // sees only its own messages.
        Posted();
    }
    void TearDown() override {
        // A test that stops between press and release would leave the mouse captured, and the
        // capture checks of the next test would start from a wrong state.
        if (GetCapture() == Owner()) ReleaseCapture();
        // The toasts are locals of the tests but the window lives on, so a timer under this id
        // must not carry over into the next test.
        KillTimer(Owner(), Toast::kTimerId);
    }

    static HWND Owner() { return window_->Hwnd(); }

    // The WM_APP messages posted to the owner, in order; each carries no parameters.
    static std::vector<UINT> Posted() {
        std::vector<UINT> messages;
        MSG message{};
        // Messages are removed as they are read, so a second call returns only what was posted
        // since the first. The filter leaves paint, timer and input messages in the queue.
        while (PeekMessageW(&message, Owner(), WM_APP, 0xBFFF, PM_REMOVE)) {
            EXPECT_EQ(message.wParam, 0u);
            EXPECT_EQ(message.lParam, 0);
            messages.push_back(message.message);
        }
        return messages;
    }

    // The pixel value the cleared frame should have: each channel is clamped to 0..1, scaled by
    // 255 and rounded, so 0.5 becomes 128. Alpha is left out because Frame clears with an opaque
    // ground.
    static uint32_t GroundRgb(const Theme& theme) {
        const auto channel = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        return (channel(theme.background.r) << 16) | (channel(theme.background.g) << 8) | channel(theme.background.b);
    }

    // One frame: the theme's background, then the toast at `now` with the pointer at `pointer`.
    static Pixels Frame(Toast& toast, const Theme& theme, bool highContrast, uint64_t now, POINT pointer,
                        float scale = 1.0f) {
        Compositor& compositor = window_->Compositor();
        // The shared compositor changes scale for this frame only. It is set back after the read,
        // since a scale left at 1.5 would reach the later frames drawn at 1.
        if (std::abs(scale - 1.0f) > 0.001f) compositor.OnDpiChanged(scale);
        D2D1_COLOR_F ground = theme.background;
        // Makes the clear opaque whatever alpha the theme's background has, so that the ground
        // matches GroundRgb.
        ground.a = 1;
        const HRESULT drawn = window_->Draw([&](ID2D1DeviceContext* dc) {
            dc->Clear(ground);
            toast.DrawAt(compositor, theme, scale, highContrast, now, pointer);
        });
        // A non-fatal check, because fatal ones cannot be used in a function that returns a value;
        // it also lets the scale below be restored after a failed draw.
        EXPECT_TRUE(SUCCEEDED(drawn));
        Pixels pixels = window_->ReadBack();
        if (std::abs(scale - 1.0f) > 0.001f) compositor.OnDpiChanged(1.0f);
        return pixels;
    }
    // A frame after the entrance, with the pointer away from the card.
    static Pixels Settled(Toast& toast, const Theme& theme, bool highContrast = false) {
        // 1000 ms is well past the entrance, which is over by 180 ms. Apart from its pixels this
        // call is needed for its side effect: drawing fills cardRect, closeRect and actionRects,
        // which the mouse tests aim at.
        return Frame(toast, theme, highContrast, toast.shownAt + 1000, kNoPointer);
    }

    // Fills the caller's toast with the standard action bar and returns the same object. The first
    // action posts a message; the second has command 0 and only dismisses.
    static Toast& ActionToast(Toast& toast) {
        toast.ShowActions(Owner(), 2, L"3 tabs closed", L"Projects", {{L"Restore", kFirstAction}, {L"Not now", 0}},
                          L"Ctrl+Shift+T", 6000);
        return toast;
    }

    // Static and inline so that they outlast the single tests, for each of which the framework
    // builds a new fixture object.
    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::RenderWindow> window_;
    Theme light_ = BuildTheme(false, kTestAccent);
    Theme dark_ = BuildTheme(true, kTestAccent);
};

// ---- What a notice keeps ------------------------------------------------------------------------------

TEST_F(ToastTest, EachKindOfNoticeSetsItsStatusLifeAndLayout) {
    struct Case {
        const char* name;
        std::function<void(Toast&)> show;
        int32_t status;
        bool sticky;
        bool actionLayout;
        uint64_t lifetime;
        size_t actions;
    };
    // The rows with actions also show the limits: a life of 500 is raised to 1500 while 9000 is
    // kept, and three actions are cut to two. The number given to ShowActions does not end up in
    // status: 4 and 1 both leave it at 0.
    const Case cases[] = {
        {"plain", [](Toast& t) { t.Show(Owner(), L"Copied", L"2 items", false, kBodyCommand); }, 0, false, false, 6000, 0},
        {"warning", [](Toast& t) { t.Show(Owner(), L"Careful", std::wstring(), true, 0); }, 2, true, false, 6000, 0},
        {"error", [](Toast& t) { t.ShowError(Owner(), L"Failed", L"Access denied"); }, 3, true, false, 6000, 0},
        {"three actions, 500 ms",
         [](Toast& t) {
             t.ShowActions(Owner(), 4, L"Title", L"Message", {{L"One", kFirstAction}, {L"Two", 0}, {L"Three", 7}},
                           L"Ctrl+Z", 500);
         },
         0, false, true, 1500, 2},
        {"actions, 9000 ms", [](Toast& t) { t.ShowActions(Owner(), 1, L"Title", L"", {}, L"", 9000); }, 0, false, true,
         9000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Toast toast;
        // What an earlier notice left behind is replaced.
        ActionToast(toast);
        // Set by hand to stand for a notice replaced in the middle of a press. A flag that
        // survived would let a release meant for the old notice act on the new one.
        toast.hovered = toast.pressed = toast.closePressed = true;
        toast.pressedAction = 1;
        c.show(toast);
        EXPECT_TRUE(toast.visible);
        EXPECT_EQ(toast.status, c.status);
        EXPECT_EQ(toast.sticky, c.sticky);
        EXPECT_EQ(toast.actionLayout, c.actionLayout);
        EXPECT_EQ(toast.lifetime, c.lifetime);
        EXPECT_EQ(toast.remaining, c.lifetime);
        EXPECT_EQ(toast.actions.size(), c.actions);
        // The rectangles have one entry per action from the moment of showing, before a frame has
        // given them a position.
        EXPECT_EQ(toast.actionRects.size(), c.actions);
        EXPECT_FALSE(toast.hovered || toast.pressed || toast.closePressed);
        EXPECT_EQ(toast.pressedAction, -1);
        // The first tick is measured from the moment of showing, so the time before it counts
        // towards the life.
        EXPECT_EQ(toast.lastTick, toast.shownAt);
        // Only the plain layouts must have dropped the "Ctrl+Shift+T" of the earlier notice; an
        // action bar brings a hint of its own.
        if (!c.actionLayout) {
            EXPECT_TRUE(toast.hint.empty());
        }
    }
}

// Walks one toast through a plain notice, an action bar and hiding, to show that the answer
// follows what is on show now and not what was shown before.
TEST_F(ToastTest, PostsMessageNamesTheCardCommandAndTheActions) {
    Toast toast;
    toast.Show(Owner(), L"Update", L"", false, kBodyCommand);
    EXPECT_TRUE(toast.PostsMessage(kBodyCommand));
    EXPECT_FALSE(toast.PostsMessage(kFirstAction));
    ActionToast(toast);
    EXPECT_TRUE(toast.PostsMessage(kFirstAction));
    EXPECT_FALSE(toast.PostsMessage(kBodyCommand)) << "the new notice replaced the command";
    EXPECT_FALSE(toast.PostsMessage(0)) << "a dismiss-only action posts nothing";
    toast.Hide(Owner());
    EXPECT_FALSE(toast.PostsMessage(kFirstAction)) << "a hidden toast posts nothing";
}

// ---- Life ---------------------------------------------------------------------------------------------

TEST_F(ToastTest, TheLifeEndsAtTheFirstTickAtOrAfterItsLength) {
    struct Case {
        const char* name;
        std::function<void(Toast&)> show;
        std::vector<uint64_t> ticks;  // after shownAt
        size_t hiddenAt;              // index of the tick that hides it; ticks.size() when none
    };
    // A tick takes off the time since the one before, however long that was: in the late row the
    // tick at 3000 leaves 3000, and the one at 6150 takes 3150 and ends the life. The warning and
    // the error have hiddenAt equal to the number of ticks, so they must outlast even 600000 ms.
    const Case cases[] = {
        {"plain", [](Toast& t) { t.Show(Owner(), L"Done", std::wstring(), false, 0); }, {16, 180, 380, 5999, 6000}, 4},
        {"plain, late tick", [](Toast& t) { t.Show(Owner(), L"Done", std::wstring(), false, 0); }, {3000, 6150}, 1},
        {"actions of 500 ms live 1500", [](Toast& t) { t.ShowActions(Owner(), 1, L"T", std::wstring(), {}, std::wstring(), 500); },
         {100, 1499, 1500}, 2},
        {"warning", [](Toast& t) { t.Show(Owner(), L"Careful", std::wstring(), true, 0); }, {180, 6000, 600000}, 3},
        {"error", [](Toast& t) { t.ShowError(Owner(), L"Failed", std::wstring()); }, {180, 6000, 600000}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Toast toast;
        c.show(toast);
        const uint64_t t0 = toast.shownAt;
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            // The tick that hides the toast is still reported as taken, like those before it.
            EXPECT_TRUE(toast.HandleMouseAt(Owner(), WM_TIMER, Toast::kTimerId, 0, t0 + c.ticks[i])) << "tick " << i;
            EXPECT_EQ(toast.visible, i < c.hiddenAt) << "after tick " << c.ticks[i];
        }
        if (c.hiddenAt == c.ticks.size()) {
            EXPECT_EQ(toast.remaining, toast.lifetime) << "a sticky toast has no life";
        }
        // In the two sticky rows the toast is still visible here, so the refusal comes from the
        // timer id; in the other rows it has already gone.
        EXPECT_FALSE(toast.HandleMouseAt(Owner(), WM_TIMER, Toast::kTimerId + 1, 0, t0 + 700000))
            << "another timer of the window is not the toast's";
    }
}

TEST_F(ToastTest, TheLifeRunsOnlyWhileThePointerIsOffTheCard) {
    Toast toast;
    toast.Show(Owner(), L"Copied", std::wstring(), false, 0);
    // Without this frame cardRect would hold no position and the points below would not lie on and
    // off the card.
    Settled(toast, light_);
    const uint64_t t0 = toast.shownAt;
    const LPARAM on = Centre(toast.cardRect);
    // Five pixels outside the corner, so a point just beyond the edge must already count as off
    // the card.
    const LPARAM off = At(toast.cardRect.left - 5, toast.cardRect.top - 5);

    // The first tick takes 1000 from the life of 6000.
    ASSERT_TRUE(toast.HandleMouseAt(Owner(), WM_TIMER, Toast::kTimerId, 0, t0 + 1000));
    EXPECT_EQ(toast.remaining, 5000u);
    EXPECT_FALSE(toast.HandleMouseAt(Owner(), WM_MOUSEMOVE, 0, off, t0 + 1100)) << "a move off the card goes on";
    EXPECT_EQ(toast.remaining, 5000u) << "a move counts no time";
    // The 200 ms between the last tick and this arrival are never charged: time is taken off by
    // ticks, and the ticks that follow find the pointer on the card.
    EXPECT_TRUE(toast.HandleMouseAt(Owner(), WM_MOUSEMOVE, 0, on, t0 + 1200)) << "a move over the card is taken";
    EXPECT_TRUE(toast.hovered);
    // Ten seconds on the card: more than the life, and none of it counts.
    for (uint64_t t = 1400; t <= 11200; t += 200) toast.HandleMouseAt(Owner(), WM_TIMER, Toast::kTimerId, 0, t0 + t);
    EXPECT_TRUE(toast.visible);
    EXPECT_EQ(toast.remaining, 5000u) << "the life left when the pointer arrived";

    // Not reported as taken, although the toast acts on it, so the window can handle the leave as
    // well.
    EXPECT_FALSE(toast.HandleMouseAt(Owner(), WM_MOUSELEAVE, 0, 0, t0 + 11300));
    EXPECT_FALSE(toast.hovered);
    // The leave was at 11300, so this tick takes 200 and 5000 becomes 4800. Counting from the last
    // tick at 11200 would have taken 300.
    toast.HandleMouseAt(Owner(), WM_TIMER, Toast::kTimerId, 0, t0 + 11500);
    EXPECT_EQ(toast.remaining, 4800u) << "counted again from the leave";
    toast.HandleMouseAt(Owner(), WM_MOUSEMOVE, 0, on, t0 + 12000);
    // A move off the card ends the pause just as WM_MOUSELEAVE does, and the life runs on from
    // 20000.
    toast.HandleMouseAt(Owner(), WM_MOUSEMOVE, 0, off, t0 + 20000);
    EXPECT_FALSE(toast.hovered);
    // 4799 ms after the pointer left, 1 of the 4800 remains; the tick one millisecond later ends
    // the life. The 500 ms between the tick at 11500 and the arrival at 12000 were not charged
    // either.
    toast.HandleMouseAt(Owner(), WM_TIMER, Toast::kTimerId, 0, t0 + 20000 + 4799);
    EXPECT_TRUE(toast.visible);
    EXPECT_EQ(toast.remaining, 1u);
    toast.HandleMouseAt(Owner(), WM_TIMER, Toast::kTimerId, 0, t0 + 20000 + 4800);
    EXPECT_FALSE(toast.visible);
}

// ---- Presses and releases ------------------------------------------------------------------------------

TEST_F(ToastTest, ReleasesPostWhatThePressBeganOn) {
    enum Target { kCard, kClose, kAction0, kAction1, kOutside };
    struct Case {
        const char* name;
        bool actions;
        int32_t command;
        Target press;
        Target release;
        std::vector<UINT> posted;
        bool visibleAfter;
    };
    // Command 0 means different things by place: on an action it dismisses without a message, on a
    // plain card it makes the body inert. The body of an action bar does nothing in either case,
    // and a close button hides the toast without posting the card's command.
    const Case cases[] = {
        {"the first action", true, 0, kAction0, kAction0, {kFirstAction}, false},
        {"an action released on the other", true, 0, kAction0, kAction1, {}, true},
        {"an action released off the card", true, 0, kAction0, kOutside, {}, true},
        {"an action released on the card", true, 0, kAction0, kCard, {}, true},
        {"a dismiss-only action", true, 0, kAction1, kAction1, {}, false},
        {"the action bar's close button", true, 0, kClose, kClose, {}, false},
        {"the action bar's body", true, 0, kCard, kCard, {}, true},
        {"a plain card with a command", false, kBodyCommand, kCard, kCard, {kBodyCommand}, false},
        {"a plain card released off it", false, kBodyCommand, kCard, kOutside, {}, true},
        {"a plain card without a command", false, 0, kCard, kCard, {}, true},
        {"the close button", false, kBodyCommand, kClose, kClose, {}, false},
        {"the close button released on the card", false, kBodyCommand, kClose, kCard, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Toast toast;
        if (c.actions) {
            ActionToast(toast);
        } else {
            toast.Show(Owner(), L"Update available", L"Version 2", false, c.command);
        }
        // Places the rectangles that point() reads; each row has a new toast, so each needs its
        // own frame.
        Settled(toast, light_);
        ASSERT_GT(toast.cardRect.right, toast.cardRect.left);
        // Reads the rectangles at the time of the call. at() is used for the actions so that a
        // missing one throws instead of reading past the end.
        auto point = [&](Target target) {
            switch (target) {
                case kClose:
                    return Centre(toast.closeRect);
                case kAction0:
                    return Centre(toast.actionRects.at(0));
                case kAction1:
                    return Centre(toast.actionRects.at(1));
                case kOutside:
                    return At(toast.cardRect.left - 20, toast.cardRect.top - 20);
                // Leaves the switch for the shared return below it, which needs no rectangle but
                // the card's.
                case kCard:
                    break;
            }
            // On the card, left of the close button and of every action.
            return At(toast.cardRect.left + 6, (toast.cardRect.top + toast.cardRect.bottom) / 2);
        };
        ASSERT_TRUE(toast.HandleMouseAt(Owner(), WM_LBUTTONDOWN, MK_LBUTTON, point(c.press), toast.shownAt + 1000));
        EXPECT_TRUE(toast.pressed);
        EXPECT_EQ(GetCapture(), Owner()) << "the press holds the mouse";
        // Sent to the release point, which may lie off the card: while its own press lasts the
        // toast takes moves wherever they are.
        EXPECT_TRUE(toast.HandleMouseAt(Owner(), WM_MOUSEMOVE, MK_LBUTTON, point(c.release), toast.shownAt + 1010))
            << "the moves of its own press are the toast's";
        EXPECT_TRUE(toast.HandleMouseAt(Owner(), WM_LBUTTONUP, 0, point(c.release), toast.shownAt + 1020));
        EXPECT_FALSE(toast.pressed);
        EXPECT_NE(GetCapture(), Owner()) << "the release lets the mouse go";
        EXPECT_EQ(toast.visible, c.visibleAfter);
        // Comparing the whole list also catches a message posted twice, and reading it empties the
        // queue for the next row.
        EXPECT_EQ(Posted(), c.posted);
    }
}

TEST_F(ToastTest, KeysAndOtherButtonsAreTakenOnlyWhereTheyBelong) {
    Toast toast;
    toast.Show(Owner(), L"Copied", std::wstring(), false, 0);
    Settled(toast, light_);
    const LPARAM on = Centre(toast.cardRect);
    const LPARAM off = At(toast.cardRect.left - 10, toast.cardRect.top - 10);
    // A press off the card must neither be taken nor capture the mouse, or the window below would
    // lose its own clicks.
    EXPECT_FALSE(toast.HandleMouseAt(Owner(), WM_LBUTTONDOWN, MK_LBUTTON, off, toast.shownAt + 500));
    EXPECT_NE(GetCapture(), Owner());
    EXPECT_FALSE(toast.HandleMouseAt(Owner(), WM_LBUTTONUP, 0, off, toast.shownAt + 500));
    // These do nothing to the toast but are taken over the card, so that they do not reach what
    // lies beneath it.
    for (const UINT message : {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONDBLCLK}) {
        EXPECT_TRUE(toast.HandleMouseAt(Owner(), message, 0, on, toast.shownAt + 500)) << message;
        EXPECT_FALSE(toast.HandleMouseAt(Owner(), message, 0, off, toast.shownAt + 500)) << message;
    }
    // Escape is the one key of the two that is taken; a letter goes on to the window even while
    // the toast is up.
    EXPECT_FALSE(toast.HandleMouseAt(Owner(), WM_KEYDOWN, 'A', 0, toast.shownAt + 500));
    EXPECT_TRUE(toast.visible);
    EXPECT_TRUE(toast.HandleMouseAt(Owner(), WM_KEYDOWN, VK_ESCAPE, 0, toast.shownAt + 500));
    EXPECT_FALSE(toast.visible);
    // Once the toast has gone the same Escape goes on, so the window can use it for itself.
    EXPECT_FALSE(toast.HandleMouseAt(Owner(), WM_KEYDOWN, VK_ESCAPE, 0, toast.shownAt + 500))
        << "a hidden toast takes nothing";
    EXPECT_FALSE(toast.HandleMouseAt(Owner(), WM_RBUTTONDOWN, 0, on, toast.shownAt + 500));
    EXPECT_TRUE(Posted().empty());
}

TEST_F(ToastTest, AWindowDragOverTheCardKeepsItsMovesAndItsRelease) {
    Toast toast;
    // Sticky, and with a command on its body, so a release wrongly taken as a click would show
    // itself by a posted message.
    toast.Show(Owner(), L"Careful", L"", true, kBodyCommand);
    Settled(toast, light_);
    const LPARAM on = Centre(toast.cardRect);
    // The window holds the mouse for a marquee that began outside the card.
    SetCapture(Owner());
    ASSERT_EQ(GetCapture(), Owner());
    EXPECT_FALSE(toast.HandleMouseAt(Owner(), WM_MOUSEMOVE, MK_LBUTTON, on, toast.shownAt + 500));
    EXPECT_FALSE(toast.hovered);
    EXPECT_FALSE(toast.HandleMouseAt(Owner(), WM_LBUTTONUP, 0, on, toast.shownAt + 510));
    // If the toast released a capture it did not take, the window's drag would break off as it
    // passed over the card.
    EXPECT_EQ(GetCapture(), Owner()) << "the drag releases its capture itself";
    EXPECT_TRUE(toast.visible);
    EXPECT_TRUE(Posted().empty()) << "a release that began elsewhere is no click on the card";
    ReleaseCapture();

    // Without the drag the card takes the pointer again, and its own press keeps the moves.
    EXPECT_TRUE(toast.HandleMouseAt(Owner(), WM_MOUSEMOVE, 0, on, toast.shownAt + 600));
    EXPECT_TRUE(toast.hovered);
    ASSERT_TRUE(toast.HandleMouseAt(Owner(), WM_LBUTTONDOWN, MK_LBUTTON, on, toast.shownAt + 700));
    // The far corner of the window, off the card. Leaving the card during a press does not cancel
    // it: the release back on the card below still counts as a click.
    EXPECT_TRUE(toast.HandleMouseAt(Owner(), WM_MOUSEMOVE, MK_LBUTTON, At(0, 0), toast.shownAt + 710));
    EXPECT_TRUE(toast.HandleMouseAt(Owner(), WM_LBUTTONUP, 0, on, toast.shownAt + 720));
    EXPECT_EQ(Posted(), std::vector<UINT>{kBodyCommand});
    EXPECT_FALSE(toast.visible);
}

TEST_F(ToastTest, ALostCaptureForgetsThePress) {
    Toast toast;
    ActionToast(toast);
    Settled(toast, light_);
    // The press is recorded twice, as pressed for the whole card and as the index in
    // pressedAction; losing the capture must clear both.
    ASSERT_TRUE(toast.HandleMouseAt(Owner(), WM_LBUTTONDOWN, MK_LBUTTON, Centre(toast.actionRects[0]), toast.shownAt));
    EXPECT_EQ(toast.pressedAction, 0);
    // Sent by hand as the system would send it when another window takes the mouse. It is not
    // reported as taken, so the window can react to it too.
    EXPECT_FALSE(toast.HandleMouseAt(Owner(), WM_CAPTURECHANGED, 0, 0, toast.shownAt));
    EXPECT_FALSE(toast.pressed);
    EXPECT_EQ(toast.pressedAction, -1);
    // The very spot where the press began, so only the forgotten press can keep this from being a
    // click on the first action.
    toast.HandleMouseAt(Owner(), WM_LBUTTONUP, 0, Centre(toast.actionRects[0]), toast.shownAt);
    EXPECT_TRUE(Posted().empty()) << "a release without the press clicks nothing";
    EXPECT_TRUE(toast.visible);
}

// ---- Drawing --------------------------------------------------------------------------------------------

TEST_F(ToastTest, ThePlainCardSitsAtTheBottomRightAndGrowsWithTwoLinesOfMessage) {
    const std::wstring oneLine = L"2 items";
    const std::wstring longText =
        L"The folder could not be copied because another program keeps one of its files open, so close it and "
        L"try again later when nothing else uses the files of that folder any more.";
    // A null text means no message. The pointer also tells the rows apart further down, where it
    // is compared with the address of oneLine.
    struct Case {
        const char* name;
        int width;
        int height;
        float scale;
        const std::wstring* text;
        float cardWidth;
        float rightGap;
        float bottomGap;
    };
    // The card is 360 wide at most and otherwise the window less 16 on each side: 300 - 32 gives
    // 268. At scale 1.5 everything grows alike: 360, 16 and 48 become 540, 24 and 72.
    const Case cases[] = {
        {"600 wide", 600, 400, 1.0f, nullptr, 360, 16, 48},
        {"600 wide, one line", 600, 400, 1.0f, &oneLine, 360, 16, 48},
        {"600 wide, long message", 600, 400, 1.0f, &longText, 360, 16, 48},
        {"300 wide", 300, 400, 1.0f, nullptr, 268, 16, 48},
        {"900 pixels at 1.5", 900, 500, 1.5f, nullptr, 540, 24, 72},
    };
    // Measured in the one-line row and used in the long-message row, so these two rows must keep
    // their order.
    float lineHeight = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_->ResizeClient(c.width, c.height);
        Toast toast;
        toast.Show(Owner(), L"Copied", c.text ? *c.text : std::wstring(), false, 0);
        // High contrast is on because the box of changed pixels below has to end exactly at the
        // card's edges.
        const Pixels pixels = Frame(toast, light_, true, toast.shownAt + 1000, kNoPointer, c.scale);
        ASSERT_EQ(pixels.width, c.width);
        const D2D1_RECT_F& card = toast.cardRect;
        EXPECT_FLOAT_EQ(card.right - card.left, c.cardWidth);
        EXPECT_FLOAT_EQ(static_cast<float>(c.width) - card.right, c.rightGap);
        EXPECT_FLOAT_EQ(static_cast<float>(c.height) - card.bottom, c.bottomGap);
        const float height = card.bottom - card.top;
        if (c.text == nullptr) {
            EXPECT_FLOAT_EQ(height, std::round(46 * c.scale));
        } else if (c.text == &oneLine) {
            // 48 is the height of a card with a message apart from the message's own lines, so
            // what is left is one line.
            lineHeight = height - 48;
            EXPECT_GT(lineHeight, 10.0f);
            EXPECT_LT(lineHeight, 24.0f);
        } else {
            // The long text would need more than two lines at this width, and the card must stop
            // growing at the second. The slack of 1.5 covers rounding of the line height.
            EXPECT_NEAR(height, 48 + std::ceil(2 * lineHeight), 1.5f) << "the message shows two lines at most";
        }
        // What the frame shows: the card and nothing else.
        const Box box = ChangedBox(pixels, GroundRgb(light_));
        // The box is inclusive while the card's right and bottom are exclusive: at 600 wide the
        // card runs from 224 to 584 and its last column is 583.
        EXPECT_EQ(box.left, static_cast<int>(card.left));
        EXPECT_EQ(box.right, static_cast<int>(card.right) - 1);
        EXPECT_EQ(box.top, static_cast<int>(card.top));
        EXPECT_EQ(box.bottom, static_cast<int>(card.bottom) - 1);
    }
}

TEST_F(ToastTest, NothingIsDrawnWhereTheWindowIsTooNarrow) {
    struct Case {
        const char* name;
        bool actions;
        int width;
        bool drawn;
    };
    // The gaps take 32 of the width, so 131 leaves 99 and 132 leaves 100. A plain card needs at
    // least 100 and an action bar 160; each pair of rows stands on the two sides of its limit.
    const Case cases[] = {
        {"plain card of 99", false, 131, false},
        {"plain card of 100", false, 132, true},
        {"action bar room of 159", true, 191, false},
        {"action bar room of 160", true, 192, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_->ResizeClient(c.width, 300);
        Toast toast;
        if (c.actions) {
            ActionToast(toast);
        } else {
            toast.Show(Owner(), L"Copied", std::wstring(), false, 0);
        }
        const Pixels pixels = Frame(toast, light_, true, toast.shownAt + 1000, kNoPointer);
        const Box box = ChangedBox(pixels, GroundRgb(light_));
        EXPECT_EQ(box.right >= 0, c.drawn);
        // When nothing is drawn the rectangle must be empty too, or an invisible card would still
        // take clicks.
        EXPECT_EQ(toast.cardRect.right > toast.cardRect.left, c.drawn) << "the rectangles are those last drawn";
    }
}

TEST_F(ToastTest, TheCardRisesIntoPlaceOverItsEntrance) {
    struct Case {
        const char* name;
        bool actions;
        bool highContrast;
        uint64_t age;
        float drop;
    };
    // The drop is how far below its final place the card is drawn. Halfway through the 180 ms it
    // is 3 and not 6, because the card slows down as it arrives: a quarter of 12 is left at half
    // the time. High contrast has no movement at all.
    const Case cases[] = {
        {"plain at once", false, false, 0, 12},     {"plain halfway", false, false, 90, 3},
        {"plain settled", false, false, 180, 0},    {"bar at once", true, false, 0, 10},
        {"high contrast at once", false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Toast toast;
        if (c.actions) {
            ActionToast(toast);
        } else {
            toast.Show(Owner(), L"Copied", std::wstring(), false, 0);
        }
        // The settled frame comes first to give the place to compare with; the second goes back to
        // an earlier time, which works because the position depends on the time passed in.
        Frame(toast, light_, c.highContrast, toast.shownAt + 1000, kNoPointer);
        const float settled = toast.cardRect.top;
        Frame(toast, light_, c.highContrast, toast.shownAt + c.age, kNoPointer);
        EXPECT_FLOAT_EQ(toast.cardRect.top - settled, c.drop);
    }
}

TEST_F(ToastTest, TheStatusIconAndTheErrorBorderShowTheKind) {
    enum Hue { kBlue, kAmber, kRed };
    struct Case {
        const char* name;
        std::function<void(Toast&)> show;
        Hue hue;
        bool redBorder;
    };
    const Case cases[] = {
        {"information", [](Toast& t) { t.Show(Owner(), L"Copied", std::wstring(), false, 0); }, kBlue, false},
        {"warning", [](Toast& t) { t.Show(Owner(), L"Careful", std::wstring(), true, 0); }, kAmber, false},
        {"error", [](Toast& t) { t.ShowError(Owner(), L"Failed", std::wstring()); }, kRed, true},
    };
    for (const Theme* theme : {&light_, &dark_}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (theme == &dark_ ? " dark" : " light"));
            Toast toast;
            c.show(toast);
            const Pixels pixels = Settled(toast, *theme);
            const D2D1_RECT_F& card = toast.cardRect;
            // Half of the 46 that a card without a message is high, so this row runs through the
            // middle of the icon.
            const float cy = card.top + 23;
            // Left and right of the mark inside the disc.
            for (const float x : {card.left + 18, card.left + 30}) {
                const uint32_t disc = pixels.At(static_cast<int>(x), static_cast<int>(cy));
                // The checks compare channels with each other and not with exact colours, so the
                // same limits serve the light and the dark theme.
                switch (c.hue) {
                    case kBlue:
                        EXPECT_GT(Blue(disc), Red(disc) + 60);
                        break;
                    case kAmber:
                        EXPECT_GT(Red(disc), Blue(disc) + 80);
                        EXPECT_GT(Green(disc), Blue(disc) + 40);
                        break;
                    case kRed:
                        EXPECT_GT(Red(disc), Green(disc) + 60);
                        EXPECT_GT(Red(disc), Blue(disc) + 60);
                        break;
                }
            }
            // The card's left edge, halfway down.
            int redness = -255;
            const int y = static_cast<int>((card.top + card.bottom) / 2);
            // Three columns are tried and the reddest is kept, since the border may be blended
            // across neighbouring pixels.
            for (int x = static_cast<int>(card.left); x <= static_cast<int>(card.left) + 2; ++x) {
                const uint32_t p = pixels.At(x, y);
                // Red over the stronger of the other two channels: a grey gives 0 however bright
                // it is, and only a real red tint gives more.
                redness = std::max(redness, Red(p) - std::max(Green(p), Blue(p)));
            }
            if (c.redBorder) {
                EXPECT_GT(redness, 18) << "the error border";
            } else {
                EXPECT_LT(redness, 8) << "no red border";
            }
        }
    }
}

TEST_F(ToastTest, TheCloseButtonAndTheActionsLightUpUnderThePointer) {
    struct Case {
        const char* name;
        bool actions;
        // A function and not a rectangle, because the rectangles exist only after the toast has
        // been drawn.
        std::function<D2D1_RECT_F(const Toast&)> target;
    };
    const Case cases[] = {
        {"plain close button", false, [](const Toast& t) { return t.closeRect; }},
        {"bar close button", true, [](const Toast& t) { return t.closeRect; }},
        {"first action", true, [](const Toast& t) { return t.actionRects[0]; }},
        {"second action", true, [](const Toast& t) { return t.actionRects[1]; }},
    };
    for (const Theme* theme : {&light_, &dark_}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (theme == &dark_ ? " dark" : " light"));
            Toast toast;
            if (c.actions) {
                ActionToast(toast);
            } else {
                toast.Show(Owner(), L"Copied", std::wstring(), false, 0);
            }
            const Pixels calm = Settled(toast, *theme);
            const D2D1_RECT_F target = c.target(toast);
            ASSERT_GT(target.right, target.left);
            // The same toast, theme and time as the calm frame; only the pointer differs, so any
            // change at the probed point comes from the hover.
            const Pixels hot = Frame(toast, *theme, false, toast.shownAt + 1000, CentrePoint(target));
            // A point of the button's fill clear of its label or cross.
            const int x = static_cast<int>(target.left) + 5;
            const int y = static_cast<int>((target.top + target.bottom) / 2);
            EXPECT_GT(Distance(calm.At(x, y), hot.At(x, y)), 6) << "the hovered fill";
            // The same highlight while a press on it holds.
            if (c.target(toast).left == toast.closeRect.left) {
                toast.closePressed = true;
            } else {
                toast.pressedAction = c.target(toast).left == toast.actionRects[0].left ? 0 : 1;
            }
            // The pointer is away again, so the highlight here can come only from the press.
            const Pixels held = Frame(toast, *theme, false, toast.shownAt + 1000, kNoPointer);
            EXPECT_LE(Distance(held.At(x, y), hot.At(x, y)), 2) << "the pressed fill";
        }
    }
}

TEST_F(ToastTest, TheActionBarShowsTwoActionsCentredAndItsLife) {
    Toast toast;
    toast.ShowActions(Owner(), 2, L"3 tabs closed", L"Projects",
                      {{L"Restore", kFirstAction}, {L"Not now", 0}, {L"Never", kBodyCommand}}, L"Ctrl+Shift+T", 6000);
    const Pixels full = Settled(toast, light_);
    const D2D1_RECT_F card = toast.cardRect;
    EXPECT_FLOAT_EQ(card.bottom - card.top, 36);
    // 48 above the bottom edge, like the plain card, but the bar is centred across the window
    // instead of standing at the right.
    EXPECT_FLOAT_EQ(card.bottom, kHeight - 48.0f);
    EXPECT_NEAR((card.left + card.right) / 2, kWidth / 2.0f, 1.0f);
    ASSERT_EQ(toast.actionRects.size(), 2u) << "three actions draw two";
    const D2D1_RECT_F a = toast.actionRects[0];
    const D2D1_RECT_F b = toast.actionRects[1];
    EXPECT_FLOAT_EQ(b.left - a.right, 2);
    EXPECT_FLOAT_EQ(a.bottom - a.top, 26);
    // 39 is what the bar keeps free before its title, so the actions must start to the right of
    // that.
    EXPECT_GT(a.left, card.left + 39);
    EXPECT_LT(b.right, toast.closeRect.left) << "the hint chip lies between the actions and the close button";
    EXPECT_FLOAT_EQ(card.right - toast.closeRect.right, 6);
    // The first action stands on the accent wash; the second only lights up when hot.
    const int y = static_cast<int>((a.top + a.bottom) / 2);
    // Four pixels inside the button, where the fill shows and the label has not yet begun.
    const uint32_t washed = full.At(static_cast<int>(a.left) + 4, y);
    const uint32_t plain = full.At(static_cast<int>(b.left) + 4, y);
    EXPECT_GT(Distance(washed, plain), 6);
    EXPECT_GT(Blue(washed), Red(washed)) << "tinted by the accent";

    // The life bar along the bottom shrinks with the life left.
    const int row = static_cast<int>(card.bottom) - 2;
    auto barPixels = [&](const Pixels& pixels) {
        int count = 0;
        for (int x = static_cast<int>(card.left); x < static_cast<int>(card.right); ++x) {
            const uint32_t p = pixels.At(x, row);
            // Counts a pixel as bar when blue clearly outweighs red; the ground of the card does
            // not reach that margin.
            count += Blue(p) > Red(p) + 60;
        }
        return count;
    };
    // Set by hand, since drawing does not count time: the full frame was drawn 1000 ms after
    // showing without a tick, and its bar is still expected at full length.
    toast.remaining = toast.lifetime / 2;
    const Pixels half = Settled(toast, light_);
    // The bar at full life is 27 shorter than the card; half the life must show half of this
    // length, not half of the card.
    const float barWidth = card.right - card.left - 27;
    EXPECT_NEAR(barPixels(full), barWidth, 3);
    EXPECT_NEAR(barPixels(half), barWidth / 2, 3);
}

TEST_F(ToastTest, WhatDoesNotFitGoesMessageFirstThenHintThenTitle) {
    Compositor& compositor = window_->Compositor();
    const std::wstring title = L"Windows merged into this one";
    const std::wstring message = L"Projects and Downloads";
    const std::wstring hint = L"Ctrl+Shift+T";
    // Measures with the same layout function and formats as the card's text, on a width of 4000 so
    // that nothing wraps, so the limits below follow the installed fonts.
    auto width = [&](const std::wstring& text, IDWriteTextFormat* format, bool bold) {
        return TextLayoutWidth(CreateCardTextLayout(text, compositor, format, 4000, 36, bold).Get());
    };
    // The message is measured together with the dot that parts it from the title, since both go
    // together. The hint and the action each add 16 around their text.
    const float tw = width(title, compositor.bodyFormat.Get(), true);
    const float mw = width(L" \x00B7 " + message, compositor.bodyFormat.Get(), false);
    const float hw = width(hint, compositor.smallFormat.Get(), true) + 16;
    const float A = width(L"Undo", compositor.bodyFormat.Get(), true) + 16;
    // The title is cut by 30 in one row and must still be well above the lower limit of 40 there.
    ASSERT_GT(tw, 100);
    ASSERT_GT(mw, 40);
    // The fixed parts are 39 before the title, 15 between the text and the action, and 34 at the
    // right end.
    const float all = 39 + tw + mw + 15 + A + hw + 34;
    struct Case {
        const char* name;
        float room;  // W - 32
        bool message;
        bool hint;
        float title;
        bool fits;  // false: the card takes the whole room and its content runs past it
    };
    // Each row is just too narrow for the one before. One pixel short drops the whole message; one
    // pixel short without it drops the hint; only then is the title cut, by exactly the 30 that
    // are missing. In the last row 39 + 40 + 15 + 34 already make 128 before the action is added,
    // so 160 is not enough.
    const Case cases[] = {
        {"everything fits", all + 10, true, true, tw, true},
        {"the message goes", all - 1, false, true, tw, true},
        {"then the hint", all - mw - 1, false, false, tw, true},
        {"then the title is cut", all - mw - hw - 30, false, false, tw - 30, true},
        {"but not below 40", 160, false, false, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window width is whole, so the room is rounded up; a room of all - 1 still stays
        // below all, and the message still has to go.
        const int W = static_cast<int>(std::ceil(c.room)) + 32;
        window_->ResizeClient(W, 300);
        Toast toast;
        toast.ShowActions(Owner(), 3, title, message, {{L"Undo", kFirstAction}}, hint, 6000);
        Frame(toast, light_, true, toast.shownAt + 1000, kNoPointer);
        const D2D1_RECT_F card = toast.cardRect;
        ASSERT_GT(card.right, card.left);
        // The drawn widths are worked out from the position of the action: what lies left of it,
        // less the fixed 39 and 15, is title and message, and what lies right of it, less 34, is
        // the hint.
        const float before = toast.actionRects[0].left - card.left - 39 - 15;  // title and message
        const float after = card.right - toast.actionRects[0].right - 34;     // the hint
        EXPECT_NEAR(before, c.title + (c.message ? mw : 0), 1.5f);
        if (c.fits) {
            EXPECT_NEAR(after, c.hint ? hw : 0, 1.5f);
            EXPECT_LE(card.right - card.left, static_cast<float>(W) - 32 + 0.5f);
        } else {
            // With the title at its lower limit the card stops at the full room instead of growing
            // past the window's margins.
            EXPECT_FLOAT_EQ(card.right - card.left, static_cast<float>(W) - 32);
        }
    }
}

// ---- The compositor's wrapped text ---------------------------------------------------------------------

TEST_F(ToastTest, WrappedTextBreaksAtTheWidthAndShowsEveryLine) {
    Compositor& compositor = window_->Compositor();
    const std::wstring text = L"one two three four five six seven eight nine ten eleven twelve";
    struct Case {
        const char* name;
        IDWriteTextFormat* format;
        D2D1_RECT_F rect;
        std::wstring text;
        bool ink;
    };
    // The first rectangle is 100 wide but only 20 high, so the text has to wrap and run on below
    // it. The others each lack one thing needed to draw, and must leave the frame blank and the
    // draw successful.
    const Case cases[] = {
        {"wrapped", compositor.bodyFormat.Get(), {20, 20, 120, 40}, text, true},
        {"no width", compositor.bodyFormat.Get(), {20, 20, 20, 300}, text, false},
        {"no format", nullptr, {20, 20, 120, 300}, text, false},
        {"no text", compositor.bodyFormat.Get(), {20, 20, 120, 300}, L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HRESULT drawn = window_->Draw([&](ID2D1DeviceContext* dc) {
            dc->Clear(D2D1::ColorF(1, 1, 1, 1));
            compositor.DrawWrappedText(c.format, c.rect, c.text.data(), static_cast<uint32_t>(c.text.size()),
                                       D2D1::ColorF(0, 0, 0, 1));
        });
        ASSERT_TRUE(SUCCEEDED(drawn));
        const Pixels pixels = window_->ReadBack();
        const Box box = ChangedBox(pixels, 0xFFFFFF, 60);
        if (!c.ink) {
            // The box was never touched, so right is still -1.
            EXPECT_LT(box.right, 0) << "nothing drawn";
            continue;
        }
        EXPECT_GE(box.left, 20);
        // Two pixels of slack beyond the rectangle's edge at 120, for the soft edges of the
        // letters.
        EXPECT_LE(box.right, 122) << "the lines break at the width";
        // More than four lines of 14 below the top, past 76, while the rectangle ends at 40: its
        // height must not clip the text.
        EXPECT_GT(box.bottom, 20 + 4 * 14) << "every line is drawn, also below the rectangle";
    }
}

}  // namespace
}  // namespace quorl::ui
