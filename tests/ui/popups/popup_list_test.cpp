// The popup list's placement, fade, wheel spring, keys, drags and clicks, stepped with explicit times.

#include "ui/popups/popup_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

namespace quorl::ui {
namespace {

// Exercises a PopupList with no window and nothing drawn: a test opens the list through Show, then
// calls it with explicit times or pointer positions and reads its public fields back. Times count
// from the list's own fadeStart, so results do not depend on how fast the test runs. Two numbers
// carry the wheel's state: target is the row it is heading for and position is where it stands
// now, in rows. Key moves, clicks and releases set target, while Tick or a drag moves position.
// Pointer tests therefore pair PointerDown, PointerMove and PointerUp in that order and tick only
// where motion matters.
constexpr float kFrameMs = 1000.0f / 60.0f;

// Ids start at 100 so that an id can't be mistaken for a row index in a failed check. The current
// index goes in unclamped, which lets the Show test pass -4 and 9.
PopupListSpec Rows(int count, int current) {
    PopupListSpec spec;
    for (int i = 0; i < count; ++i) {
        PopupListRow row;
        row.id = 100 + i;
        row.title = L"Row " + std::to_wstring(i);
        spec.rows.push_back(std::move(row));
    }
    spec.currentIndex = current;
    return spec;
}

// A list of `count` rows open on `current` in a 1000 x 800 window, under an anchor at (100, 40, 200, 80).
void Open(PopupList& list, int count, int current, bool animated, float scale = 1.0f) {
    // Only the area grows with the scale; the anchor stays as it is. At scale 1 the card comes out
    // as (100, 86, 580, 386), which the pointer tests below rely on.
    list.Show(Rows(count, current), D2D1_RECT_F{100, 40, 200, 80}, D2D1_RECT_F{0, 0, 1000 * scale, 800 * scale},
              scale, animated);
}

// The time of frame n at 60 frames a second after the list opened.
uint64_t FrameTime(const PopupList& list, int n) {
    // Rounded from the start for each frame instead of adding rounded steps, so the error never
    // builds up: frames 1, 2 and 3 fall at 17, 33 and 50 ms.
    return list.fadeStart + static_cast<uint64_t>(std::lround(static_cast<float>(n) * kFrameMs));
}

// Ticks at 60 Hz from frame `first` until Tick says nothing moves; the number of the last frame that
// still asked for another, or -1 when it never stopped within `limit` frames.
int TickUntilRest(PopupList& list, int first, int limit) {
    // A test that has already ticked the list must pass a first frame later than that tick, or
    // time would run backwards.
    for (int n = first; n < first + limit; ++n) {
        if (!list.Tick(FrameTime(list, n))) return n;
    }
    return -1;
}

TEST(PopupListPlacementTest, WidthLeftAndHeight) {
    struct Case {
        const char* name;
        float scale;
        D2D1_RECT_F anchor;
        D2D1_RECT_F area;
        D2D1_RECT_F expected;
    };
    // The expected cards follow from a few lengths. Width is the area's less 24, kept within 360
    // to 480; the left edge follows the anchor but stays 12 inside the area, so an anchor at 900
    // in a 1000 wide area gives 1000 - 12 - 480 = 508. The top is 6 under the anchor, and the
    // height is what remains down to 12 above the area's bottom, kept within 220 to 300: 348 - 12
    // - 86 = 250. The minimum sizes win over staying inside the area.
    const Case cases[] = {
        {"a 500 wide area gives 476", 1.0f, {100, 40, 200, 80}, {0, 0, 500, 800}, {12, 86, 488, 386}},
        {"a 300 wide area still gets 360 at its left + 12", 1.0f, {100, 40, 200, 80}, {0, 0, 300, 800},
         {12, 86, 372, 386}},
        {"a wide area follows the anchor, at most 480", 1.0f, {100, 40, 200, 80}, {0, 0, 1600, 800},
         {100, 86, 580, 386}},
        {"an anchor near the right end is pushed left", 1.0f, {900, 40, 960, 80}, {0, 0, 1000, 800},
         {508, 86, 988, 386}},
        {"50 above the bottom: 220 high, past the area", 1.0f, {100, 700, 200, 750}, {0, 0, 1000, 800},
         {100, 756, 580, 976}},
        {"room for 250 gives 250", 1.0f, {100, 40, 200, 80}, {0, 0, 1000, 348}, {100, 86, 580, 336}},
        {"twice the scale doubles every length", 2.0f, {100, 40, 200, 80}, {0, 0, 2000, 1600},
         {100, 92, 1060, 692}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PopupList list;
        list.Show(Rows(3, 0), c.anchor, c.area, c.scale, true);
        EXPECT_FLOAT_EQ(list.rect.left, c.expected.left);
        EXPECT_FLOAT_EQ(list.rect.top, c.expected.top);
        EXPECT_FLOAT_EQ(list.rect.right, c.expected.right);
        EXPECT_FLOAT_EQ(list.rect.bottom, c.expected.bottom);
    }
}

TEST(PopupListShowTest, TakesTheSpecAndStartsOnTheCurrentRow) {
    const struct {
        const char* name;
        int current;
        bool animated;
        float target;
        float position;
        float fade;
    } cases[] = {
        {"animated: 0.6 row above", 2, true, 2, 1.4f, 0},
        {"not animated: in place, opaque", 2, false, 2, 2, 1},
        {"a negative index counts as 0", -4, false, 0, 0, 1},
        {"an index past the end is the last row", 9, false, 4, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PopupList list;
        PopupListSpec spec = Rows(5, c.current);
        spec.footerAction = L"Apply to all folders";
        // Leftovers of an earlier opening, set by hand so that the checks below prove Show clears
        // them.
        list.footerActionRect = D2D1_RECT_F{1, 2, 3, 4};
        list.footerActionHover = true;
        list.Show(std::move(spec), D2D1_RECT_F{100, 40, 200, 80}, D2D1_RECT_F{0, 0, 1000, 800}, 1.0f, c.animated);
        // Read after the move on purpose: Show has to take the rows and the footer text over
        // rather than copy them.
        EXPECT_TRUE(spec.rows.empty()) << "the caller's spec is left empty";
        EXPECT_TRUE(spec.footerAction.empty());
        ASSERT_EQ(list.rows.size(), 5u);
        EXPECT_EQ(list.footerAction, L"Apply to all folders");
        EXPECT_FLOAT_EQ(list.target, c.target);
        EXPECT_FLOAT_EQ(list.position, c.position);
        EXPECT_FLOAT_EQ(list.fade, c.fade);
        EXPECT_TRUE(list.open);
        EXPECT_FALSE(list.closing);
        // No row counts as previewed until the list has been ticked, which is why this is -1 even
        // though target already names a row.
        EXPECT_EQ(list.shownIndex, -1);
        EXPECT_EQ(list.lastTick, 0u);
        EXPECT_EQ(list.footerActionRect.right, 0.0f);
        EXPECT_FALSE(list.footerActionHover);
    }
}

TEST(PopupListMotionTest, WheelSettlesWithoutOvershoot) {
    PopupList list;
    Open(list, 5, 2, true);
    ASSERT_FLOAT_EQ(list.position, 1.4f);
    int settledAt = -1;
    // The bound keeps a wheel that never settles from hanging the test; settledAt then stays -1
    // and the lower limit below fails.
    for (int n = 1; n <= 80; ++n) {
        const bool moving = list.Tick(FrameTime(list, n));
        // Checked on each frame, not just at the end, because a spring that swings past row 2 and
        // returns would finish at the same place. The wheel starts below its target, so overshoot
        // means a larger position.
        ASSERT_LE(list.position, list.target) << "frame " << n << " overshot";
        if (!moving) {
            settledAt = n;
            break;
        }
    }
    // Critically damped: about 0.67 s, 40 frames, until the snap thresholds hold.
    EXPECT_GE(settledAt, 36);
    EXPECT_LE(settledAt, 42);
    // Exact values are possible because the wheel snaps to its target once it is close and slow
    // enough; without the snap it would only creep towards 2.
    EXPECT_FLOAT_EQ(list.position, 2.0f);
    EXPECT_FLOAT_EQ(list.velocity, 0.0f);
    EXPECT_FLOAT_EQ(list.fade, 1.0f);
    EXPECT_EQ(list.shownIndex, 2);
    // The start at 1.4 rounds to row 1, and the shown row changes when the position passes 1.5.
    EXPECT_EQ(list.previousIndex, 1) << "the preview went from row 1 to row 2 on the way";
    EXPECT_FALSE(list.Tick(FrameTime(list, settledAt + 1))) << "an idle open list asks for no frames";
}

TEST(PopupListMotionTest, FadesInAndOut) {
    PopupList list;
    Open(list, 3, 0, true);
    EXPECT_TRUE(list.Tick(list.fadeStart + 80));
    EXPECT_NEAR(list.fade, 1 - 0.125f, 1e-5f) << "half of 160 ms: 1 - 0.5^3";
    // The fade is complete at 160 ms, yet this tick still has to ask for another frame. The
    // closing fade below differs: its tick at 110 ms returns false.
    EXPECT_TRUE(list.Tick(list.fadeStart + 160));
    EXPECT_FLOAT_EQ(list.fade, 1.0f);

    list.Close();
    EXPECT_FALSE(list.open);
    EXPECT_TRUE(list.closing);
    // fadeStart is read again after Close, since the closing fade is timed from it as well.
    EXPECT_TRUE(list.Tick(list.fadeStart + 55));
    EXPECT_NEAR(list.fade, 0.125f, 1e-5f) << "half of 110 ms: 0.5^3";
    EXPECT_FALSE(list.Tick(list.fadeStart + 110));
    EXPECT_FALSE(list.closing);
    EXPECT_FLOAT_EQ(list.fade, 0.0f);
    EXPECT_FALSE(list.Tick(list.fadeStart + 200)) << "a closed list does nothing";
    EXPECT_EQ(list.rows.size(), 3u) << "closing keeps the content";
}

TEST(PopupListMotionTest, WithoutAnimationEverythingIsImmediate) {
    PopupList list;
    Open(list, 4, 1, false);
    EXPECT_FALSE(list.Tick(list.fadeStart + 1)) << "nothing moves, nothing fades";
    // The position is checked with no Tick in between, so the move itself has to place the wheel
    // on row 2.
    list.MoveBy(1);
    EXPECT_FLOAT_EQ(list.position, 2.0f);
    list.Close();
    EXPECT_FALSE(list.open);
    EXPECT_FALSE(list.closing);
    EXPECT_FLOAT_EQ(list.fade, 0.0f);
    EXPECT_FALSE(list.Tick(list.fadeStart + 16));
}

TEST(PopupListMotionTest, StepsAreCappedAt50Ms) {
    // A long stall is stepped as 50 ms, so the wheel moves no further than in three frames' time.
    PopupList stalled;
    Open(stalled, 5, 2, true);
    stalled.Tick(stalled.fadeStart + 1);
    // Both lists get the same first tick, so they differ only in the second step: 5000 ms here
    // against exactly 50 ms for the steady one.
    stalled.Tick(stalled.fadeStart + 5001);
    PopupList steady;
    Open(steady, 5, 2, true);
    steady.Tick(steady.fadeStart + 1);
    steady.Tick(steady.fadeStart + 51);
    EXPECT_NEAR(stalled.position, steady.position, 1e-4f);
    // Without this the comparison above could pass merely because both wheels had already arrived
    // at row 2.
    EXPECT_LT(stalled.position, 2.0f - 0.01f) << "still on its way";
}

TEST(PopupListKeysTest, MovesAndChoices) {
    const struct {
        const char* name;
        int current;
        void (*act)(PopupList&);
        float target;
        int chosenId;
    } cases[] = {
        {"MoveTo 1000 selects the last row", 0, [](PopupList& l) { l.MoveTo(1000); }, 4, 104},
        {"MoveTo a negative index selects the first", 3, [](PopupList& l) { l.MoveTo(-2); }, 0, 100},
        {"MoveBy -1 on the first row stays there", 0, [](PopupList& l) { l.MoveBy(-1); }, 0, 100},
        {"MoveBy 1 twice", 1, [](PopupList& l) { l.MoveBy(1), l.MoveBy(1); }, 3, 103},
        {"MoveBy past the end stops at the last", 3, [](PopupList& l) { l.MoveBy(7); }, 4, 104},
    };
    // No Tick runs here, so the position has not followed yet and ChosenId must answer from
    // target. For the same reason two calls of MoveBy(1) from row 1 reach 3 only if the second
    // counts from the new target.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PopupList list;
        Open(list, 5, c.current, true);
        c.act(list);
        EXPECT_FLOAT_EQ(list.target, c.target);
        EXPECT_EQ(list.ChosenId(), c.chosenId);
    }
    // With no rows the last index would be -1, so clamping to it must not reach target or the row
    // lookup; both answers are 0.
    PopupList empty;
    empty.Show(PopupListSpec{}, D2D1_RECT_F{0, 0, 10, 10}, D2D1_RECT_F{0, 0, 800, 600}, 1.0f, true);
    empty.MoveBy(3);
    empty.MoveTo(1000);
    EXPECT_FLOAT_EQ(empty.target, 0.0f);
    EXPECT_EQ(empty.ChosenId(), 0);
}

TEST(PopupListKeysTest, SelectedIndexRoundsTheClampedPosition) {
    // Halves go up here: 0.5 gives 1, where rounding to even would give 0. Positions outside the
    // rows, which a drag can produce, are clamped, so 6.2 gives the last index 4.
    const struct {
        float position;
        int expected;
    } cases[] = {{1.49f, 1}, {1.5f, 2}, {-0.7f, 0}, {6.2f, 4}, {0.5f, 1}};
    PopupList list;
    Open(list, 5, 0, true);
    for (const auto& c : cases) {
        // Only position changes while target stays 0, which shows that SelectedIndex follows what
        // the wheel shows and not where it is heading, unlike ChosenId.
        list.position = c.position;
        EXPECT_EQ(list.SelectedIndex(), c.expected) << c.position;
    }
}

// The wheel column of the list opened by Open at scale 1: card (100, 86, 580, 386), centre line y 216.
constexpr float kWheelX = 150;
// The lowest 40 of the card belong to the footer, so the wheel is centred between 86 and 346.
constexpr float kCentreY = (86 + 386 - 40) / 2.0f;

TEST(PopupListPointerTest, DragFollowsThePointerAndSnapsOnRelease) {
    PopupList list;
    Open(list, 5, 2, true);
    // An animated list opens 0.6 row above its target; putting the wheel in place makes the drag
    // start from exactly 2.
    list.position = list.target;  // at rest on row 2
    ASSERT_TRUE(list.PointerDown(kWheelX, kCentreY));
    list.PointerMove(kCentreY + 30);
    EXPECT_FLOAT_EQ(list.position, 1.5f) << "30 DIP down turns half a row back";
    EXPECT_TRUE(list.dragMoved);
    EXPECT_TRUE(list.Tick(list.fadeStart + 500)) << "a drag keeps the frames coming";
    EXPECT_FLOAT_EQ(list.position, 1.5f) << "the spring waits while the pointer holds the wheel";
    EXPECT_EQ(list.PointerUp(kCentreY + 30), -1);
    EXPECT_FLOAT_EQ(list.target, 2.0f) << "halves round away from zero";
    // The drag was last ticked at 500 ms, so counting resumes at frame 31, which is 517 ms.
    EXPECT_NE(TickUntilRest(list, 31, 120), -1);
    EXPECT_FLOAT_EQ(list.position, 2.0f);
}

TEST(PopupListPointerTest, RubberBandPastTheEnds) {
    // One row is 60 DIP of travel, and past the ends only 0.35 of it counts. From row 0, 120 DIP
    // down is two rows too far and gives -0.7; from row 4, 60 DIP up gives 4.35. The target stays
    // on the end row.
    const struct {
        const char* name;
        int current;
        float travel;  // pointer travel in DIP, down positive
        float position;
        float target;
    } cases[] = {
        {"two rows past the first", 0, 120, -0.7f, 0},
        {"one row past the last", 4, -60, 4.35f, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PopupList list;
        Open(list, 5, c.current, true);
        list.position = list.target;
        ASSERT_TRUE(list.PointerDown(kWheelX, kCentreY));
        list.PointerMove(kCentreY + c.travel);
        EXPECT_NEAR(list.position, c.position, 1e-5f);
        EXPECT_EQ(list.PointerUp(kCentreY + c.travel), -1);
        EXPECT_FLOAT_EQ(list.target, c.target);
        EXPECT_NE(TickUntilRest(list, 1, 200), -1);
        EXPECT_FLOAT_EQ(list.position, c.target) << "springs back";
    }
}

TEST(PopupListPointerTest, DragWithoutAnimationMovesTheTargetAlong) {
    PopupList list;
    Open(list, 5, 2, false);
    ASSERT_TRUE(list.PointerDown(kWheelX, kCentreY));
    // 100 DIP up is 1.67 rows, so the wheel stands at 3.67 and the target rounds to 4.
    list.PointerMove(kCentreY - 100);
    EXPECT_NEAR(list.position, 2 + 100 / 60.0f, 1e-5f);
    EXPECT_FLOAT_EQ(list.target, 4.0f) << "rounded and clamped";
    EXPECT_EQ(list.PointerUp(kCentreY - 100), -1);
    // The release alone puts the wheel on the row, as no ticks follow without animation.
    EXPECT_FLOAT_EQ(list.position, 4.0f);
}

TEST(PopupListPointerTest, ClicksTurnOrChoose) {
    const struct {
        const char* name;
        float below;  // DIP below the centre line at the release
        // Also measured from the centre line, so the travel of the press is moveTo less below: 23
        // - 20 = 3 DIP.
        float moveTo;  // where the pointer was between press and release
        // What PointerUp returns: the id of the chosen row, or -1 when the release only turned the
        // wheel.
        int result;
        float target;
    } cases[] = {
        {"60 below turns one row down", 60, 60, -1, 3},
        {"60 above turns one row up", -60, -60, -1, 1},
        {"20 below chooses the centre row", 20, 20, 102, 2},
        {"110 below turns two rows", 110, 110, -1, 4},
        {"a press that moved 3 DIP is still a click", 20, 23, 102, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PopupList list;
        // The wheel is not settled first: it stands at 1.4 while target is 2. Clicks count from
        // target, so 60 below gives 3 and the centre row is 102.
        Open(list, 5, 2, true);
        ASSERT_TRUE(list.PointerDown(kWheelX, kCentreY + c.below));
        list.PointerMove(kCentreY + c.moveTo);
        EXPECT_FALSE(list.dragMoved);
        EXPECT_EQ(list.PointerUp(kCentreY + c.below), c.result);
        EXPECT_FLOAT_EQ(list.target, c.target);
        EXPECT_FALSE(list.dragging);
    }
    // The other side of the click limit: 24 - 20 = 4 DIP. The same spot near the centre line that
    // chose row 102 above now returns -1.
    PopupList moved;
    Open(moved, 5, 2, true);
    ASSERT_TRUE(moved.PointerDown(kWheelX, kCentreY + 20));
    moved.PointerMove(kCentreY + 24);
    EXPECT_TRUE(moved.dragMoved) << "4 DIP is a drag";
    EXPECT_EQ(moved.PointerUp(kCentreY + 24), -1);
}

TEST(PopupListPointerTest, PressesOutsideTheWheelStartNoDrag) {
    // The column's left and top edges belong to it, its right edge at 368.8 and the footer's first
    // line at 346 do not.
    const struct {
        const char* name;
        float x, y;
        bool drag;
    } cases[] = {
        {"the wheel's top left corner", 100, 86, true},
        {"right of the wheel column (56 %)", 100 + 0.56f * 480, 200, false},
        {"just inside the column's right edge", 100 + 0.56f * 480 - 1, 200, true},
        {"the footer band", 150, 386 - 40, false},
        {"left of the card", 99, 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PopupList list;
        Open(list, 5, 2, true);
        EXPECT_EQ(list.PointerDown(c.x, c.y), c.drag);
        EXPECT_EQ(list.dragging, c.drag);
    }
    // Closed with animation, the list is still fading out and could be on screen, but it must
    // already refuse the pointer.
    PopupList closed;
    Open(closed, 5, 2, true);
    closed.Close();
    EXPECT_FALSE(closed.PointerDown(kWheelX, kCentreY)) << "a closed list takes no press";
    EXPECT_FALSE(closed.Contains(kWheelX, kCentreY));
}

TEST(PopupListPointerTest, SortSegmentsAreHitFirst) {
    PopupList list;
    PopupListSpec spec = Rows(4, 0);
    spec.sortMode = true;
    spec.foldersMode = 0;
    list.Show(std::move(spec), D2D1_RECT_F{100, 40, 200, 80}, D2D1_RECT_F{0, 0, 1000, 800}, 1.0f, true);
    // Card (100, 86, 580, 386): controls from x 390.8 to 558; order at y 270..294, folders at 318..342.
    const D2D1_RECT_F order1 = list.SegmentRect(0, 1);
    // Segments lie 2 inside their control, so 270 to 294 becomes 272 to 292. The second order
    // segment starts after half of the 167.2 wide control, at 390.8 + 83.6 + 2.
    EXPECT_FLOAT_EQ(order1.top, 272);
    EXPECT_FLOAT_EQ(order1.bottom, 292);
    EXPECT_NEAR(order1.left, 390.8f + 83.6f + 2, 1e-3f);
    // False means that no drag began, not that the press was ignored: the segment has already set
    // the direction.
    EXPECT_FALSE(list.PointerDown(order1.left + 1, order1.top + 1));
    EXPECT_EQ(list.direction, 1);
    const D2D1_RECT_F order0 = list.SegmentRect(0, 0);
    EXPECT_FALSE(list.PointerDown(order0.left, order0.top));
    EXPECT_EQ(list.direction, 0);
    const D2D1_RECT_F folders2 = list.SegmentRect(1, 2);
    EXPECT_FLOAT_EQ(folders2.top, 320);
    EXPECT_FALSE(list.PointerDown(folders2.right - 1, folders2.bottom - 1));
    EXPECT_EQ(list.foldersMode, 2);
    EXPECT_FALSE(list.PointerDown(folders2.right, folders2.top)) << "right edge excluded";
    EXPECT_EQ(list.foldersMode, 2);
    EXPECT_FALSE(list.dragging);
}

TEST(PopupListPointerTest, FooterActionHover) {
    PopupList list;
    Open(list, 3, 0, true);
    EXPECT_FALSE(list.HitFooterAction(400, 360)) << "not drawn, no chip";
    // Set by hand because nothing is drawn here; drawing the list is what places the chip.
    list.footerActionRect = D2D1_RECT_F{380, 349, 560, 379};
    EXPECT_TRUE(list.HitFooterAction(380, 349));
    EXPECT_FALSE(list.HitFooterAction(560, 360));
    // The result tells whether the hover state changed, not whether the pointer is over the chip,
    // so moving within the chip returns false and leaving it returns true.
    EXPECT_TRUE(list.UpdateFooterActionHover(400, 360));
    EXPECT_TRUE(list.footerActionHover);
    EXPECT_FALSE(list.UpdateFooterActionHover(410, 362)) << "unchanged";
    EXPECT_TRUE(list.UpdateFooterActionHover(10, 10));
    EXPECT_FALSE(list.footerActionHover);
}

}  // namespace
}  // namespace quorl::ui
