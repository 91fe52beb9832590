// The staging tray's card stack in motion: the gestures that turn it, the fling thresholds, the card
// motions and their easing, the per-frame tick with its leaving cards and throw particles, the card
// texts, and the card views the builder makes of it all. Every time is passed in.

#include "ui/view_model/tray_cards.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/commands/menu_commands.h"
#include "app/panes/tray.h"
#include "ui/view_model/window_ops/tray_card_input.h"
#include "ui/view_model/window_ops/tray_card_motion.h"
#include "tests/app/pane_test_support.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {
namespace {

// Any base time will do except 0, which TickUntilIdle returns for a stack that never comes to
// rest.
constexpr uint64_t kStart = 100000;

app::TrayGroup GroupOf(std::initializer_list<const wchar_t*> paths, bool move = false) {
    app::TrayGroup group;
    group.move = move;
    for (const wchar_t* path : paths) {
        app::TrayItem item;
        item.path = path;
        // The flag is set by hand, as these paths are made up and are not looked for on disk here.
        item.exists = true;
        group.items.push_back(item);
    }
    return group;
}

const std::vector<const wchar_t*> kFive = {L"C:\\t\\1", L"C:\\t\\2", L"C:\\t\\3", L"C:\\t\\4", L"C:\\t\\5"};

void FillFive(AppState& state) {
    // One group with its items in order, so at rotation 0 kFive[0] is the front card. Four cards
    // are shown at a time, which leaves the fifth waiting.
    state.tray.groups = {GroupOf({kFive[0], kFive[1], kFive[2], kFive[3], kFive[4]})};
}

// Ticks every 16 ms from `from` until the tick reports rest; returns the time of that tick, or 0
// when it kept moving for more than five seconds.
uint64_t TickUntilIdle(AppState& state, uint64_t from) {
    // 16 ms is one frame. The steps stay small because a tick counts a long pause as 100 ms at
    // most, so one big jump would not settle the easing.
    for (uint64_t now = from; now < from + 5000; now += 16) {
        if (!TickTrayAnimations(state, now)) return now;
    }
    return 0;
}

TrayCardMotion* MotionOf(AppState& state, const std::wstring& path) {
    const auto found = state.tray_motion.find(path);
    // The pointer leads into the state's map, so it is good until a tick removes that card; null
    // means the card has no motion at all.
    return found == state.tray_motion.end() ? nullptr : &found->second;
}

// A drag of the front card as the mouse handlers leave it just before the release.
void DragFront(AppState& state, float dx, float dy, float velocity, uint64_t last_move) {
    TrayCardDrag& drag = state.tray_drag;
    drag.pressed = true;
    drag.dragging = true;
    // The path is looked up with the current rotation, so the drag holds whichever card is in
    // front now. The tray must not be empty, since at(0) throws on an empty result.
    const int32_t front = TrayFrontIndex(state.tray, state.tray_rotation);
    drag.path = TrayCardsFrom(state.tray, static_cast<uint64_t>(front), 1).at(0).entry->path;
    drag.dx = dx;
    drag.dy = dy;
    drag.velocity = velocity;
    drag.last_move_tick = last_move;
}

// ---- Gestures --------------------------------------------------------------------------------------

TEST(TrayGestureTest, AnEmptyTrayIgnoresBackNextAndFlings) {
    AppState state;
    TrayCardBack(state);
    StartTrayCardSwap(state, -1, -30.0f, -10.0f, kStart);
    // This drag passes both fling limits, so it is the empty tray alone that prevents a swap.
    state.tray_drag.dragging = true;
    state.tray_drag.dx = 200.0f;
    state.tray_drag.velocity = 3.0f;
    state.tray_drag.last_move_tick = kStart;
    EndTrayCardDrag(state, true, kStart);
    EXPECT_EQ(state.tray_rotation, 0);
    EXPECT_TRUE(state.tray_motion.empty());
    EXPECT_TRUE(state.tray_brought_back_path.empty());
    EXPECT_FALSE(state.tray_drag.dragging) << "the drag is reset";
    EXPECT_EQ(TrayFrontIndex(state.tray, state.tray_rotation), 0);
}

TEST(TrayGestureTest, NextSwapsTheFrontCardOutToTheLeft) {
    AppState state;
    FillFive(state);
    // Letting the stack settle first gives the shown cards their motion entries at rest, so what
    // is checked next comes from the swap.
    TickUntilIdle(state, kStart);
    StartTrayCardSwap(state, -1, -30.0f, -10.0f, kStart + 16);
    EXPECT_EQ(state.tray_rotation, 1);
    const TrayCardMotion* m = MotionOf(state, kFive[0]);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->motion_kind, 1);
    EXPECT_EQ(m->motion_start, kStart + 16);
    // The card leaves to the side of the direction passed in, -1 giving -1.18 and a tilt of -16.
    // It starts where the drag left it, at dx -30, with the tilt that belongs to that offset: -30
    // * 0.07 = -2.1.
    EXPECT_FLOAT_EQ(m->to_fly, -1.18f);
    EXPECT_FLOAT_EQ(m->to_tilt, -16.0f);
    EXPECT_FLOAT_EQ(m->to_dy, -10.0f);
    EXPECT_FLOAT_EQ(m->from_dx, -30.0f);
    EXPECT_FLOAT_EQ(m->from_tilt, -2.1f);
    EXPECT_FLOAT_EQ(m->tilt, -2.1f);

    // Rotation is 1 by now, so this swap takes the second card.
    StartTrayCardSwap(state, 0.0f, 0.0f, 0.0f, kStart + 32);
    const TrayCardMotion* second = MotionOf(state, kFive[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(second->to_fly, 1.18f) << "a direction of zero sends the card to the right";
    EXPECT_FLOAT_EQ(second->to_tilt, 16.0f);
    EXPECT_EQ(state.tray_rotation, 2);
}

TEST(TrayGestureTest, BackBringsTheLastCardToTheFrontWhereItEntersAnew) {
    AppState state;
    FillFive(state);
    const uint64_t rest = TickUntilIdle(state, kStart);
    ASSERT_NE(rest, 0u);
    TrayCardBack(state);
    // One step back from rotation 0 wraps around to 4, the last of five, and does not become
    // negative.
    EXPECT_EQ(state.tray_rotation, 4);
    EXPECT_EQ(state.tray_brought_back_path, kFive[4]);
    TickTrayAnimations(state, rest + 16);
    EXPECT_TRUE(state.tray_brought_back_path.empty()) << "every tick clears it";
    const TrayCardMotion* m = MotionOf(state, kFive[4]);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->depth, 0.0f);
    // The brought-back card starts at depth 0 and grows in there, instead of sliding forward
    // through the stack.
    EXPECT_NEAR(m->appear, 0.16f, 1e-5f) << "it grows in from nothing, one frame in";

    state.tray.groups = {GroupOf({L"C:\\only"})};
    state.tray_rotation = 0;
    TrayCardBack(state);
    EXPECT_EQ(state.tray_rotation, 0) << "one card cannot be turned";
    EXPECT_TRUE(state.tray_brought_back_path.empty());
}

TEST(TrayGestureTest, OneItemSpringsBackFromAnyFling) {
    AppState state;
    state.tray.groups = {GroupOf({L"C:\\only"})};
    TickUntilIdle(state, kStart);
    // 150 DIP at 2 DIP/ms would swap a card in a larger tray. With one item there is no next card,
    // so the release becomes a spring back, motion kind 3.
    DragFront(state, 150.0f, 20.0f, 2.0f, kStart + 500);
    EndTrayCardDrag(state, true, kStart + 510);
    EXPECT_EQ(state.tray_rotation, 0);
    const TrayCardMotion* m = MotionOf(state, L"C:\\only");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->motion_kind, 3);
    EXPECT_EQ(m->motion_start, kStart + 510);
    EXPECT_FLOAT_EQ(m->from_dx, 150.0f);
    // The spring starts from the damped position the card was drawn at: 20 * 0.35 = 7 down and a
    // tilt of 150 * 0.07 = 10.5. Starting from the raw 20 would make it jump.
    EXPECT_FLOAT_EQ(m->from_dy, 7.0f);
    EXPECT_FLOAT_EQ(m->from_tilt, 10.5f);
    EXPECT_FALSE(state.tray_drag.pressed);
}

TEST(TrayGestureTest, AFlingNeedsDistanceOrSpeed) {
    // The pairs sit on both sides of each limit. A swap needs more than 70 DIP or more than 0.55
    // DIP/ms, and a speed measured over 80 ms before the release counts as 0. The side normally
    // follows the distance, 9 DIP right beating a leftward speed, but at 5 DIP the speed decides.
    // A release without commit springs back whatever its values.
    const struct {
        const char* name;
        float dx;
        float velocity;
        uint64_t rest;  // milliseconds between the last move and the release
        bool commit;
        bool swaps;
        float to_fly;
    } cases[] = {
        {"71 DIP", 71.0f, 0.0f, 0, true, true, 1.18f},
        {"70 DIP is not enough", 70.0f, 0.0f, 0, true, false, 0.0f},
        {"71 DIP left", -71.0f, 0.0f, 500, true, true, -1.18f},
        {"a quick 20 DIP flick", 20.0f, 0.56f, 10, true, true, 1.18f},
        {"0.55 DIP/ms is not enough", 20.0f, 0.55f, 10, true, false, 0.0f},
        {"fast but held 80 ms", 20.0f, 0.9f, 80, true, true, 1.18f},
        {"fast but held 81 ms reads 0", 20.0f, 0.9f, 81, true, false, 0.0f},
        {"a quick 5 DIP flick to the left", 5.0f, -0.8f, 5, true, true, -1.18f},
        {"9 DIP right against a leftward speed", 9.0f, -0.8f, 5, true, true, 1.18f},
        {"a lost capture never swaps", 150.0f, 2.0f, 5, false, false, 0.0f},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh state, since a swap turns the stack and another card would be in
        // front.
        AppState state;
        FillFive(state);
        TickUntilIdle(state, kStart);
        DragFront(state, c.dx, 10.0f, c.velocity, kStart + 1000);
        EndTrayCardDrag(state, c.commit, kStart + 1000 + c.rest);
        const TrayCardMotion* m = MotionOf(state, kFive[0]);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(state.tray_rotation, c.swaps ? 1 : 0) << c.name;
        EXPECT_EQ(m->motion_kind, c.swaps ? 1 : 3) << c.name;
        if (c.swaps) {
            EXPECT_FLOAT_EQ(m->to_fly, c.to_fly) << c.name;
            EXPECT_FLOAT_EQ(m->from_dx, c.dx) << c.name;
            // 10 * 0.35 = 3.5, the same damping the card had under the pointer.
            EXPECT_FLOAT_EQ(m->to_dy, 3.5f) << c.name << ": the drag's dy damped";
        }
    }
}

TEST(TrayGestureTest, APressWithoutADragChangesNothing) {
    AppState state;
    FillFive(state);
    TickUntilIdle(state, kStart);
    state.tray_drag.pressed = true;
    state.tray_drag.path = kFive[0];
    // Pressed but never marked as dragging, as after a click with a small slip of the hand. The
    // release clears the press and starts no motion, not even a spring back.
    state.tray_drag.dx = 2.0f;
    EndTrayCardDrag(state, true, kStart + 6000);
    EXPECT_EQ(MotionOf(state, kFive[0])->motion_kind, 0);
    EXPECT_FALSE(state.tray_drag.pressed);
}

TEST(TrayGestureTest, ThePointerCarriesTheFrontCardAndMeasuresItsSpeed) {
    AppState state;
    // At a scale of 2 the pixels passed in are halved, so every distance and speed below is in
    // DIP.
    state.dpiScale = 2.0f;
    FillFive(state);
    ui::HitResult hit;
    hit.element = ui::ElementId::TrayCard;
    hit.index = 1;
    EXPECT_FALSE(PressTrayFrontCard(state, nullptr, hit, 100, 50, kStart)) << "only the front card";
    hit.index = 0;
    ASSERT_TRUE(PressTrayFrontCard(state, nullptr, hit, 100, 50, kStart));
    EXPECT_EQ(state.tray_drag.path, kFive[0]);
    ui::WindowViewModel vm;
    ASSERT_TRUE(MoveTrayFrontCard(state, nullptr, vm, true, 104, 50, kStart + 10));
    EXPECT_FALSE(state.tray_drag.dragging) << "2 DIP is still a press";
    // 4 pixels are 2 DIP in 10 ms, or 0.2 DIP/ms. The new reading weighs 0.6 and the old speed
    // 0.4, which here is still 0, giving 0.12.
    EXPECT_FLOAT_EQ(state.tray_drag.velocity, 0.6f * 0.2f);
    ASSERT_TRUE(MoveTrayFrontCard(state, nullptr, vm, true, 124, 56, kStart + 20));
    EXPECT_TRUE(state.tray_drag.dragging);
    EXPECT_FLOAT_EQ(state.tray_drag.dx, 12.0f);
    EXPECT_FLOAT_EQ(state.tray_drag.dy, 3.0f);
    // 20 pixels in 10 ms are 1 DIP/ms, blended with the previous 0.12 to 0.648. The offsets are
    // measured from the press: (124 - 100) / 2 = 12 and (56 - 50) / 2 = 3.
    EXPECT_FLOAT_EQ(state.tray_drag.velocity, 0.6f * 1.0f + 0.4f * 0.12f);
    // A move at the same millisecond counts as one.
    ASSERT_TRUE(MoveTrayFrontCard(state, nullptr, vm, true, 126, 56, kStart + 20));
    // No time has passed, and dividing by it must be avoided, so 1 DIP is taken over 1 ms: 0.6 * 1
    // + 0.4 * 0.648 = 0.8592.
    EXPECT_FLOAT_EQ(state.tray_drag.velocity, 0.6f * 1.0f + 0.4f * (0.6f + 0.4f * 0.12f));

    // While dragged, the tick holds the card under the pointer.
    TickTrayAnimations(state, kStart + 30);
    const TrayCardMotion* m = MotionOf(state, kFive[0]);
    ASSERT_NE(m, nullptr);
    // The sideways offset follows the pointer fully, (126 - 100) / 2 = 13, while the vertical one
    // is damped by 0.35 and the tilt is 0.07 per DIP.
    EXPECT_FLOAT_EQ(m->dx, 13.0f);
    EXPECT_FLOAT_EQ(m->dy, 3.0f * 0.35f);
    EXPECT_FLOAT_EQ(m->tilt, 13.0f * 0.07f);
    EXPECT_FLOAT_EQ(m->fly, 0.0f);

    // 13 DIP are far below the distance limit. It is the speed of about 0.86, measured 20 ms
    // before the release, that makes this a fling.
    EXPECT_TRUE(ReleaseTrayFrontCard(state, nullptr, kStart + 40));
    EXPECT_FALSE(state.tray_drag.pressed);
    EXPECT_EQ(state.tray_rotation, 1) << "the quick flick sent the card away";
    // The first release ended the press, so a second one finds nothing and reports that it did not
    // handle the event.
    EXPECT_FALSE(ReleaseTrayFrontCard(state, nullptr, kStart + 50));

    // A move that finds the button up ends the press without a swap.
    ASSERT_TRUE(PressTrayFrontCard(state, nullptr, hit, 100, 50, kStart + 100));
    // 200 pixels are 100 DIP, enough for a swap, so the unchanged rotation below shows that the
    // missing button cancels and does not commit.
    ASSERT_TRUE(MoveTrayFrontCard(state, nullptr, vm, true, 300, 50, kStart + 101));
    EXPECT_TRUE(MoveTrayFrontCard(state, nullptr, vm, false, 300, 50, kStart + 102));
    EXPECT_FALSE(state.tray_drag.pressed);
    EXPECT_EQ(state.tray_rotation, 1);
}

// ---- Motion and easing -----------------------------------------------------------------------------

TEST(TrayMotionTest, TheEasingCurveIsClampedAndFollowsItsControlPoints) {
    // Times outside 0 to 1 are clamped, so a late frame cannot run past the end of the curve.
    EXPECT_NEAR(ui::CubicBezier(0.3f, 0.6f, 0.4f, 1.0f, -2.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(ui::CubicBezier(0.3f, 0.6f, 0.4f, 1.0f, 3.0f), 1.0f, 1e-5f);
    // Control points at one and two thirds of the diagonal make the curve a straight line, so the
    // result must equal the time. This checks the solving for x without relying on numbers from
    // elsewhere.
    for (const float t : {0.1f, 0.25f, 0.5f, 0.9f}) {
        EXPECT_NEAR(ui::CubicBezier(1.0f / 3, 1.0f / 3, 2.0f / 3, 2.0f / 3, t), t, 1e-5f) << "a straight line at " << t;
    }
    // The ease-in of the throw's fade: slow at first.
    EXPECT_LT(ui::CubicBezier(0.42f, 0.0f, 1.0f, 1.0f, 0.5f), 0.35f);
    // The spring back overshoots its end.
    float highest = 0.0f;
    // The second control value of 1.4 lies above 1, which lets the curve pass its target before it
    // settles. Sampling 101 points finds that peak without assuming where it is.
    for (int i = 0; i <= 100; ++i) highest = std::max(highest, ui::CubicBezier(0.2f, 1.4f, 0.4f, 1.0f, i / 100.0f));
    EXPECT_GT(highest, 1.05f);
}

TEST(TrayMotionTest, ASwapGoesOutFor220MsThenReturnsIn460) {
    TrayCardMotion m;
    m.motion_kind = 1;
    m.motion_start = 1000;
    m.from_dx = -30.0f;
    m.from_dy = -10.0f;
    m.from_tilt = -2.1f;
    m.to_fly = -1.18f;
    m.to_dy = -10.0f;
    m.to_tilt = -16.0f;
    // Halfway through the way out at 110 of 220 ms, so the card is between rest and its end.
    EXPECT_TRUE(m.Step(1110));
    EXPECT_LT(m.fly, -0.5f);
    EXPECT_GT(m.fly, -1.18f);
    EXPECT_TRUE(m.Step(1220));
    // At 1220 the motion turns from kind 1, going out, to kind 2, coming back, and takes the
    // reached position as its new start. Had the old start values been kept, the card would jump
    // at the turn.
    EXPECT_EQ(m.motion_kind, 2);
    EXPECT_EQ(m.motion_start, 1220u);
    EXPECT_NEAR(m.from_fly, -1.18f, 1e-4f);
    EXPECT_NEAR(m.from_dx, 0.0f, 1e-4f);
    EXPECT_NEAR(m.from_tilt, -16.0f, 1e-3f);
    // The return lasts 460 ms from 1220 and so ends at 1680. One millisecond earlier it still
    // moves; at the end the values are set to exactly 0, which is why EXPECT_EQ is used.
    EXPECT_TRUE(m.Step(1679));
    EXPECT_FALSE(m.Step(1680));
    EXPECT_EQ(m.motion_kind, 0);
    EXPECT_EQ(m.fly, 0.0f);
    EXPECT_EQ(m.tilt, 0.0f);
    EXPECT_FALSE(m.Step(2000)) << "at rest";

    TrayCardMotion spring;
    spring.motion_kind = 3;
    spring.motion_start = 0;
    spring.from_dx = 100.0f;
    EXPECT_TRUE(spring.Step(419));
    EXPECT_FALSE(spring.Step(420));
    EXPECT_EQ(spring.dx, 0.0f);
}

// ---- The tick --------------------------------------------------------------------------------------

TEST(TrayTickTest, TheFirstTickTakes16MsAndAPauseAtMost100) {
    // Each 16 ms close 20 percent of the remaining gap, so d1 is 0.2. For 100 ms the exponent is
    // 100 / 16 = 6.25 and d100 about 0.75.
    const float d1 = 1.0f - std::pow(0.8f, 1.0f);
    const float d100 = 1.0f - std::pow(0.8f, 6.25f);
    // Both pauses must end at the same value, about 0.2 + 0.8 * 0.75 = 0.8, because a pause of
    // 5000 ms is cut to 100. Otherwise the animation would jump to its end after the window had
    // been idle.
    for (const uint64_t pause : {uint64_t{100}, uint64_t{5000}}) {
        AppState state;
        state.tray_drop_over = true;
        EXPECT_TRUE(TickTrayAnimations(state, kStart));
        EXPECT_EQ(state.tray_last_tick, kStart);
        EXPECT_NEAR(state.tray_drop_highlight, d1, 1e-5f) << "one frame of 16 ms";
        TickTrayAnimations(state, kStart + pause);
        EXPECT_NEAR(state.tray_drop_highlight, d1 + (1.0f - d1) * d100, 1e-5f) << pause;
    }
}

TEST(TrayTickTest, AnIdleTickReturnsFalse) {
    AppState state;
    EXPECT_FALSE(TickTrayAnimations(state, kStart)) << "an empty tray";
    FillFive(state);
    EXPECT_TRUE(TickTrayAnimations(state, kStart + 16)) << "the cards slide in";
    const uint64_t rest = TickUntilIdle(state, kStart + 32);
    ASSERT_NE(rest, 0u);
    EXPECT_FALSE(TickTrayAnimations(state, rest + 16));
    // Four entries for five items: a card beyond the shown ones gets no motion state.
    EXPECT_EQ(state.tray_motion.size(), 4u);
    for (size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(MotionOf(state, kFive[k])->depth, static_cast<float>(k)) << k;

    state.hover.element = ui::ElementId::TrayCard;
    state.hover.index = 0;
    // A stack at rest has to start ticking again for a hover alone, with no change in the tray.
    EXPECT_TRUE(TickTrayAnimations(state, rest + 32)) << "a hovered front card lifts";
    EXPECT_GT(MotionOf(state, kFive[0])->highlight, 0.0f);
    EXPECT_GT(state.tray_hover_amount, 0.0f);
}

TEST(TrayTickTest, OnePathInTwoGroupsIsOneCard) {
    AppState state;
    state.tray.groups = {GroupOf({L"C:\\same", L"C:\\a"}), GroupOf({L"C:\\b", L"C:\\same"})};
    TickTrayAnimations(state, kStart);
    // Motion is kept by path, so two cards with the same path would fight over one entry. Four
    // items with one path repeated therefore make three cards.
    EXPECT_EQ(state.tray_motion.size(), 3u);
    EXPECT_EQ(TrayCardsFrom(state.tray, 0, 4).size(), 3u);
}

TEST(TrayTickTest, ANewGroupComesToTheFrontAndGrowsIn) {
    AppState state;
    FillFive(state);
    TickUntilIdle(state, kStart);
    // The shown order is now 3, 4, 5, 1, which puts the first card at the back, at depth 3.
    state.tray_rotation = 2;
    const uint64_t rest = TickUntilIdle(state, kStart + 2000);
    ASSERT_NE(rest, 0u);
    state.tray.groups.push_back(GroupOf({L"D:\\new"}));
    TickTrayAnimations(state, rest + 16);
    // The tick notices the new group and resets the rotation; otherwise the stack would stay
    // turned and the new card would not be in front.
    EXPECT_EQ(state.tray_rotation, 0);
    const TrayCardMotion* front = MotionOf(state, L"D:\\new");
    ASSERT_NE(front, nullptr);
    EXPECT_FLOAT_EQ(front->depth, 0.0f);
    EXPECT_LT(front->appear, 0.5f);
    // The older group's first card, last of the stack before, moves up from the back.
    const TrayCardMotion* second = MotionOf(state, kFive[0]);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->leaving);
    // It heads from depth 3 to depth 1, and a single frame covers just part of that way.
    EXPECT_GT(second->depth, 2.0f);
}

TEST(TrayTickTest, ClearingFiveMarkedItemsThrowsTheFourShownOneAfterAnother) {
    AppState state;
    FillFive(state);
    TickUntilIdle(state, kStart);
    ClearTrayItems(state);
    EXPECT_TRUE(state.tray.groups.empty());
    // The fifth item is cleared as well, but it has no card on screen that could be thrown.
    EXPECT_EQ(state.tray_leave_marks.size(), 4u) << "only the shown cards are marked";
    EXPECT_EQ(state.tray_particles.size(), 10u);
    // The throw is timed from the tick that takes the marks over, not from the clearing, so all
    // times below count from t.
    const uint64_t t = kStart + 10000;
    TickTrayAnimations(state, t);
    EXPECT_TRUE(state.tray_leave_marks.empty()) << "the tick clears the marks";
    ASSERT_EQ(state.tray_motion.size(), 4u);
    EXPECT_EQ(MotionOf(state, kFive[4]), nullptr) << "the fifth was never shown";
    for (size_t k = 0; k < 4; ++k) {
        const TrayCardMotion* m = MotionOf(state, kFive[k]);
        ASSERT_NE(m, nullptr) << k;
        EXPECT_TRUE(m->leaving) << k;
        EXPECT_EQ(m->leave_kind, 1) << k;
        // The delays are 0, 60, 120 and 180 ms, front card first.
        EXPECT_EQ(m->leave_delay, 60 * k) << k;
    }
    TickTrayAnimations(state, t + 100);
    // At 100 ms the second card has been flying for 40 ms, while the fourth waits until 180.
    EXPECT_NE(MotionOf(state, kFive[1])->fly, 0.0f) << "the second card flies from 60 ms";
    EXPECT_EQ(MotionOf(state, kFive[3])->fly, 0.0f) << "the fourth still waits";
    for (size_t k = 0; k < 4; ++k) {
        // The ends are 560, 620, 680 and 740 ms after t. They rise with k, so the ticks of this
        // loop keep going forward in time.
        const uint64_t end = t + 560 + 60 * k;
        TickTrayAnimations(state, end - 1);
        EXPECT_NE(MotionOf(state, kFive[k]), nullptr) << k << " still flying 1 ms before its end";
        TickTrayAnimations(state, end);
        EXPECT_EQ(MotionOf(state, kFive[k]), nullptr) << k << " gone after 560 ms and its delay";
    }
}

TEST(TrayTickTest, ADismissedCardIsThrownWithoutStaggerAndARemovedOneFades) {
    AppState state;
    FillFive(state);
    TickUntilIdle(state, kStart);
    // Of the three paths one is marked: the second card is shown, the fifth is not, and the last
    // path is not in the tray. The false turns the stagger off, so the delay is 0.
    MarkTrayCardsByPath(state, {kFive[1], kFive[4], L"C:\\elsewhere"}, false);
    ASSERT_EQ(state.tray_leave_marks.size(), 1u) << "the fifth is not shown";
    EXPECT_EQ(state.tray_leave_marks.at(kFive[1]).delay, 0u);
    // Cleared by hand, so that the removal that follows reaches the tick without any mark.
    state.tray_leave_marks.clear();

    // Removed without a mark: a fade of 140 ms.
    state.tray.RemoveItem(0, 2);
    const uint64_t t = kStart + 10000;
    TickTrayAnimations(state, t);
    TrayCardMotion* m = MotionOf(state, kFive[2]);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->leaving);
    EXPECT_EQ(m->leave_kind, 0);
    EXPECT_FLOAT_EQ(m->opacity, 1.0f);
    TickTrayAnimations(state, t + 70);
    // Halfway through the 140 ms the opacity is 0.25 and not 0.5, the remaining half squared, so
    // the fade is quick at first.
    EXPECT_NEAR(MotionOf(state, kFive[2])->opacity, 0.25f, 1e-5f);
    TickTrayAnimations(state, t + 139);
    EXPECT_NE(MotionOf(state, kFive[2]), nullptr);
    TickTrayAnimations(state, t + 140);
    EXPECT_EQ(MotionOf(state, kFive[2]), nullptr);
}

TEST(TrayTickTest, ARotatedOutCardIsGoneBy1200Ms) {
    AppState state;
    FillFive(state);
    TickUntilIdle(state, kStart);
    const uint64_t t = kStart + 10000;
    StartTrayCardSwap(state, -1, -30.0f, -10.0f, t);
    TickTrayAnimations(state, t);
    TrayCardMotion* m = MotionOf(state, kFive[0]);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->leaving);
    // Kind 2 is for a card that merely left the shown part of the stack, as opposed to 0 for a
    // removed item and 1 for a thrown one.
    EXPECT_EQ(m->leave_kind, 2) << "the item is still in the tray";
    EXPECT_EQ(m->motion_kind, 1) << "it keeps its swap";
    // Jumping straight here skips the frames in which the swap would finish, so what ends the card
    // is the age limit: kept at exactly 1200 ms, dropped at 1201.
    TickTrayAnimations(state, t + 1200);
    EXPECT_NE(MotionOf(state, kFive[0]), nullptr);
    TickTrayAnimations(state, t + 1201);
    EXPECT_EQ(MotionOf(state, kFive[0]), nullptr) << "removed once 1200 ms have passed";

    // Frame by frame it finishes its swap, sinks to the back and goes before that.
    StartTrayCardSwap(state, -1, -30.0f, -10.0f, t + 2000);
    uint64_t gone = 0;
    for (uint64_t now = t + 2000; now <= t + 3300 && gone == 0; now += 16) {
        TickTrayAnimations(state, now);
        // The first swap brought the second card to the front, so that is the one leaving now.
        if (MotionOf(state, kFive[1]) == nullptr) gone = now;
    }
    ASSERT_NE(gone, 0u);
    // 220 ms out plus 460 ms back make 680. The upper bound of 1216 is the first frame after the
    // limit of 1200, as the frames fall on multiples of 16.
    EXPECT_GE(gone, t + 2000 + 680) << "not before its swap and return";
    EXPECT_LE(gone, t + 2000 + 1216);
}

TEST(TrayTickTest, AtMostEightCardsLeaveAtOnce) {
    AppState state;
    // None of these paths is in the tray, so the tick has to treat all nine as leaving cards.
    for (int i = 0; i < 9; ++i) state.tray_motion[L"C:\\gone\\" + std::to_wstring(i)] = TrayCardMotion{};
    TickTrayAnimations(state, kStart);
    // Which one is dropped is not checked, just that the limit holds.
    EXPECT_EQ(state.tray_motion.size(), 8u) << "the ninth is dropped at once";
    for (const auto& [path, m] : state.tray_motion) {
        EXPECT_TRUE(m.leaving);
        EXPECT_EQ(m.leave_kind, 0);
    }
}

TEST(TrayTickTest, TenParticlesOf620Ms) {
    AppState state;
    SpawnTrayThrowParticles(state, kStart);
    ASSERT_EQ(state.tray_particles.size(), 10u);
    uint64_t first = UINT64_MAX;
    uint64_t last = 0;
    for (size_t i = 0; i < 10; ++i) {
        const TrayParticle& p = state.tray_particles[i];
        first = std::min(first, p.start);
        last = std::max(last, p.start);
        EXPECT_GE(p.start, kStart);
        // Angle, distance, scale and start vary from particle to particle, so the checks give
        // ranges. The upper ends are exclusive.
        EXPECT_LT(p.start, kStart + 60);
        // The particles share the full circle of 6.2831855 radians evenly, about 0.63 apart. As
        // the variation stays below 0.5, two neighbours cannot change places.
        const float base = static_cast<float>(i) / 10.0f * 6.2831855f;
        EXPECT_GE(p.angle, base) << i;
        EXPECT_LT(p.angle, base + 0.5f) << i;
        EXPECT_GE(p.distance, 16.0f);
        EXPECT_LT(p.distance, 32.0f);
        EXPECT_GE(p.scale, 0.8f);
        EXPECT_LT(p.scale, 1.7f);
    }
    // The starts differ by up to 60 ms, so the earliest one decides how long all ten are present
    // and the latest one when none is left.
    EXPECT_TRUE(TickTrayAnimations(state, first + 619));
    EXPECT_EQ(state.tray_particles.size(), 10u);
    EXPECT_TRUE(TickTrayAnimations(state, last + 620)) << "removing the last ones is a change";
    EXPECT_TRUE(state.tray_particles.empty());
    EXPECT_FALSE(TickTrayAnimations(state, last + 636));

    // Missing items removed: particles only when something went.
    SweepMissingTrayItems(state);
    EXPECT_TRUE(state.tray_particles.empty());
    state.tray.groups = {GroupOf({L"C:\\here"})};
    // Unlike the items made by GroupOf, this one is not marked as existing, so the sweep has
    // something to remove.
    state.tray.groups[0].items.push_back(app::TrayItem{});
    state.tray.groups[0].items.back().path = L"C:\\gone";
    SweepMissingTrayItems(state);
    EXPECT_EQ(state.tray_particles.size(), 10u);
}

TEST(TrayTickTest, TheHoveredCardOfARemoveButtonIsFoundByItsTrayPosition) {
    AppState state;
    // The last group comes first in the stack, so the cards are c at 0, a at 1 and b at 2.
    state.tray.groups = {GroupOf({L"C:\\a", L"C:\\b"}), GroupOf({L"C:\\c"})};
    const struct {
        ui::ElementId element;
        int32_t index;
        int32_t sub_index;
        int32_t card;
    } cases[] = {
        {ui::ElementId::TrayCard, 2, -1, 2},       {ui::ElementId::TrayCardMode, 0, 1, 1},
        {ui::ElementId::TrayCardRemove, 0, 1, 2},  {ui::ElementId::TrayCardRemove, 1, 0, 0},
        {ui::ElementId::TrayCardRemove, 3, 0, -1}, {ui::ElementId::TrayClear, 0, 0, -1},
    };
    // A card hit carries its stack position as the index and a mode button as the sub-index. A
    // remove button carries group and item instead: group 0, item 1 is b, which is card 2, and
    // group 1, item 0 is c, card 0. An unknown group and an element without a card give -1.
    for (const auto& c : cases) {
        EXPECT_EQ(HoveredTrayCardIndex(state.tray, state.tray_rotation, c.element, c.index, c.sub_index), c.card)
            << static_cast<int>(c.element) << " " << c.index;
    }
}

TEST(TrayTextTest, NamesAndFoldersOfCards) {
    const struct {
        const wchar_t* path;
        const wchar_t* name;
        const wchar_t* folder;
    } cases[] = {
        {L"C:\\a.txt", L"a.txt", L"C:\\"},
        {L"\\\\?\\C:\\dir\\b.txt", L"b.txt", L"C:\\dir"},
        {L"\\\\?\\UNC\\srv\\share\\c.txt", L"c.txt", L"\\\\srv\\share"},
        {L"D:/x/y.txt", L"y.txt", L"D:/x"},
        {L"a.txt", L"a.txt", L""},
        {L"C:\\dir\\", L"", L"C:\\dir"},
    };
    // The long path prefix is removed and its UNC form becomes an ordinary \\srv\share. A drive
    // root keeps its backslash, since "C:" alone means something else, and forward slashes
    // separate as well. A trailing separator leaves the name empty, and a bare name has no folder.
    for (const auto& c : cases) {
        EXPECT_EQ(TrayCardNameOf(c.path), c.name) << c.path;
        EXPECT_EQ(TrayCardFolderOf(c.path), c.folder) << c.path;
    }
}

// ---- Card views ------------------------------------------------------------------------------------

TEST(TrayCardViewTest, TheBuilderCopiesTheMotionLeavingCardsAndStartedParticles) {
    test::UseTestStrings();
    AppState state;
    // No folder of the fixture is counted on a thread.
    state.folderTotals.core->enumerate = [](const std::wstring&, const FolderTotalsVisitor&) { return true; };
    test::AddLayoutTab(state, {L"C:\\Work"});
    SyncActiveTab(state);
    state.tray.groups = {GroupOf({L"\\\\?\\C:\\w\\a.txt", L"\\\\?\\C:\\w\\b.txt"}, true),
                         GroupOf({L"\\\\?\\C:\\w\\c.txt"})};
    // Motion is kept under the item's full path with its prefix, while the view further down shows
    // the path without it.
    TrayCardMotion& front = state.tray_motion[L"\\\\?\\C:\\w\\c.txt"];
    // Deliberately not the file's name, so the check can tell that the view takes the text from
    // the motion state.
    front.name = L"shown name";
    front.folder = L"C:\\w";
    front.depth = 0.25f;
    front.fly = 0.5f;
    front.tilt = 3.0f;
    front.opacity = 0.75f;
    front.motion_kind = 1;
    // This path is in no group, which makes it a card that is still flying out.
    TrayCardMotion& gone = state.tray_motion[L"\\\\?\\C:\\w\\gone.txt"];
    gone.name = L"gone.txt";
    gone.leaving = true;
    gone.leave_kind = 1;
    gone.opacity = 0.5f;
    gone.size = 42;
    const uint64_t now = GetTickCount64();
    // The first particle is 310 ms old, half of its life. The second starts far in the future and
    // must not be drawn yet; computing its age would go below zero in an unsigned time.
    state.tray_particles = {TrayParticle{now - 310, 1.0f, 20.0f, 1.2f}, TrayParticle{now + 100000, 2.0f, 20.0f, 1.0f}};
    state.hover.element = ui::ElementId::TrayCard;
    // There are four card views at most here, so index 5 points past them and must come out as -1,
    // not as a hovered card.
    state.hover.index = 5;
    state.tray_hover_amount = 0.4f;

    const ui::TrayView tray = BuildWindowViewModel(state, false).tray;
    // The builder reads the clock itself, somewhere in this span; a first build on a busy machine
    // can take a good part of the particle's life.
    const uint64_t built = GetTickCount64();
    // Three items and the leaving card make four views, but the count shown to the user is of the
    // items alone.
    ASSERT_EQ(tray.cards.size(), 4u);
    EXPECT_EQ(tray.card_count, 3);
    const ui::TrayCardView& c = tray.cards[0];
    EXPECT_EQ(c.name, L"shown name");
    EXPECT_EQ(c.path, L"C:\\w\\c.txt");
    EXPECT_FLOAT_EQ(c.depth, 0.25f);
    EXPECT_FLOAT_EQ(c.fly, 0.5f);
    EXPECT_FLOAT_EQ(c.tilt, 3.0f);
    EXPECT_FLOAT_EQ(c.opacity, 0.75f);
    EXPECT_TRUE(c.lifted) << "swapping out";
    // The group added last is in front, so its card is first in the list though its group index is
    // 1.
    EXPECT_EQ(c.group, 1);
    EXPECT_FALSE(c.move_group);
    // Without a motion state: the defaults, its name and its place.
    EXPECT_EQ(tray.cards[1].name, L"a.txt");
    EXPECT_EQ(tray.cards[1].folder, L"C:\\w");
    // A card without a motion state rests at its place in the stack, here 2.
    EXPECT_FLOAT_EQ(tray.cards[2].depth, 2.0f);
    EXPECT_TRUE(tray.cards[2].move_group);
    EXPECT_FALSE(tray.cards[2].lifted);
    const ui::TrayCardView& leaving = tray.cards[3];
    EXPECT_TRUE(leaving.leaving);
    // Its item is gone from the tray, so group and item are -1 and must not be used as indexes.
    // Name and size come from what the motion state kept.
    EXPECT_EQ(leaving.group, -1);
    EXPECT_EQ(leaving.item, -1);
    EXPECT_EQ(leaving.name, L"gone.txt");
    EXPECT_EQ(leaving.size, 42u);
    EXPECT_FLOAT_EQ(leaving.opacity, 0.5f);
    EXPECT_TRUE(leaving.lifted) << "thrown";
    ASSERT_EQ(tray.particles.size(), 1u) << "only a started particle";
    const float earliest = 310.0f / static_cast<float>(kTrayParticleLifeMs);
    // The progress depends on when the builder read the clock, between now and built, so it is
    // checked against both ends. The upper end is cut to 1, because a slow build may outlast the
    // particle.
    const float latest = std::min(1.0f, static_cast<float>(built - (now - 310)) / static_cast<float>(kTrayParticleLifeMs));
    EXPECT_GE(tray.particles[0].progress, earliest - 0.01f);
    EXPECT_LE(tray.particles[0].progress, latest + 0.01f);
    EXPECT_FLOAT_EQ(tray.particles[0].scale, 1.2f);
    EXPECT_EQ(tray.hovered_card, -1) << "beyond the shown cards";
    EXPECT_FLOAT_EQ(tray.hover_amount, 0.4f);
}

}  // namespace
}  // namespace quorl
