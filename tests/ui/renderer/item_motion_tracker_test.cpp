// The slide of a pane body's items after a small change of its rows, and the light on the rows that
// arrived: which changes start them, how they run out and what forgets them.

#include "ui/renderer/item_motion_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace quorl::ui {
namespace {

// Drives ItemMotionTracker through scripted frames of a one-column listing and checks how far
// items are displaced and how strongly new rows are lit. Time and frame number are plain
// arguments, so nothing sleeps and each animation instant is exact. Pane opens a frame, asks the
// slide of each key in order, and either closes the frame (Frame) or leaves it open (Draw) so that
// a test can query it first. A typical test closes one frame with the old rows, then draws a
// changed list and compares. Calls must keep the order BeginFrame, Slide, EndFrame.
constexpr uint64_t kKey = 42;
// Row i sits at y = 34 * i, so inserting n rows in front moves the old ones down by 34 * n pixels.
constexpr float kItemMotionTrackerRow = 34.0f;

// A details view whose rows are the keys in order, one row of 34 pixels each, drawn in frame
// `frame` at time `now`; returns the slide of every item.
struct Pane {
    ItemMotionTracker tracker;
    // The first Draw makes this 1. Tests that expect continuity rely on the default step of 1,
    // which gives consecutive frames consecutive numbers.
    uint64_t frame = 0;

    // Leaves the frame open: the caller has to call tracker.EndFrame() before drawing again,
    // unless the Pane is finished with.
    std::vector<D2D1_POINT_2F> Draw(const std::vector<uint64_t>& keys, uint64_t now, double scrollY = 0.0,
                                    uint64_t frameStep = 1, bool enabled = true, bool animations = true,
                                    uint64_t content = kKey) {
        frame += frameStep;
        tracker.BeginFrame(content, 0.0, scrollY, keys.size(), frame, now, enabled, animations);
        std::vector<D2D1_POINT_2F> slides;
        // The y passed here is the layout position without any scroll, so a changed scrollY
        // reaches the tracker through BeginFrame alone.
        for (size_t i = 0; i < keys.size(); ++i) slides.push_back(tracker.Slide(keys[i], 0.0f, kItemMotionTrackerRow * i));
        return slides;
    }
    std::vector<D2D1_POINT_2F> Frame(const std::vector<uint64_t>& keys, uint64_t now) {
        std::vector<D2D1_POINT_2F> slides = Draw(keys, now);
        tracker.EndFrame();
        return slides;
    }
};

std::vector<uint64_t> Keys(uint64_t first, uint64_t count) {
    std::vector<uint64_t> keys;
    for (uint64_t k = first; k < first + count; ++k) keys.push_back(k);
    return keys;
}

// Ten rows 100..109, then the same ten with `gained` new rows 1..gained in front of them.
std::vector<uint64_t> Gained(uint64_t gained) {
    // The new keys start at 1 and the old ones at 100, so the two ranges stay apart while `gained`
    // is below 100. Row 100 always ends up at index `gained`.
    std::vector<uint64_t> keys = Keys(1, gained);
    for (uint64_t k : Keys(100, 10)) keys.push_back(k);
    return keys;
}

TEST(ItemMotionTrackerTest, GainingOneToThirtyRowsSlidesTheOthersAndLightsTheNewOnes) {
    // 30 is the largest gain that still animates; the next test shows that 31 does not.
    for (const uint64_t gained : {1u, 7u, 30u}) {
        Pane pane;
        pane.Frame(Keys(100, 10), 1000);
        const std::vector<uint64_t> keys = Gained(gained);
        const float shift = kItemMotionTrackerRow * static_cast<float>(gained);

        // The frame of the change draws the old rows where they were.
        std::vector<D2D1_POINT_2F> slides = pane.Draw(keys, 1016);
        // Row 100 was at y 0 and is now laid out at 34 * gained, so its slide is the old position
        // minus the new one: for 7 rows, -238.
        EXPECT_FLOAT_EQ(slides[gained].y, -shift) << gained;
        EXPECT_FLOAT_EQ(slides[gained].x, 0.0f) << gained;
        EXPECT_FLOAT_EQ(slides[0].y, 0.0f) << "a new row does not slide, " << gained;
        EXPECT_FLOAT_EQ(pane.tracker.ArrivalStrength(1), 1.0f) << gained;
        EXPECT_FLOAT_EQ(pane.tracker.ArrivalStrength(100), 0.0f) << "an old row is not lit, " << gained;
        pane.tracker.EndFrame();
        EXPECT_TRUE(pane.tracker.Moving());

        // `rest` is the part of the slide still left, (1 - t/180) cubed: at 45 ms 0.75 cubed is
        // 0.421875, at 90 ms it is 0.125. `light` falls evenly over 900 ms, so at 180 ms, when the
        // slide is over, 0.8 of it remains. The steps must stay in rising order because one
        // tracker runs through them.
        const struct {
            uint64_t at;
            float rest;
            float light;
        } timeline[] = {
            {1016 + 45, 0.421875f, 0.95f}, {1016 + 90, 0.125f, 0.9f},  {1016 + 179, 1.0f / 5832000.0f, 1 - 179 / 900.0f},
            {1016 + 180, 0.0f, 0.8f},      {1016 + 450, 0.0f, 0.5f},   {1016 + 899, 0.0f, 1 / 900.0f},
            {1016 + 900, 0.0f, 0.0f},
        };
        for (const auto& step : timeline) {
            // The keys are unchanged here, so these frames only let the running motion age and
            // start no new one.
            slides = pane.Frame(keys, step.at);
            EXPECT_NEAR(slides[gained].y, -shift * step.rest, 1e-3) << gained << " at " << step.at;
            EXPECT_NEAR(pane.tracker.ArrivalStrength(1), step.light, 1e-5) << gained << " at " << step.at;
        }
        EXPECT_FALSE(pane.tracker.Moving()) << "all over after 900 ms, " << gained;
        // The records have to be dropped as well as faded out, or they would pile up as the
        // listing keeps changing.
        EXPECT_TRUE(pane.tracker.startOffsets.empty());
        EXPECT_TRUE(pane.tracker.arrivalTimes.empty());
    }
}

TEST(ItemMotionTrackerTest, ThirtyOneRowsAtOnceNeitherSlideNorLight) {
    Pane pane;
    pane.Frame(Keys(100, 10), 1000);
    const std::vector<D2D1_POINT_2F> slides = pane.Draw(Gained(31), 1016);
    EXPECT_FLOAT_EQ(slides[31].y, 0.0f);
    EXPECT_FLOAT_EQ(pane.tracker.ArrivalStrength(1), 0.0f);
    pane.tracker.EndFrame();
    EXPECT_FALSE(pane.tracker.Moving());
}

TEST(ItemMotionTrackerTest, LosingRowsSlidesAndLightsNothing) {
    Pane pane;
    pane.Frame(Gained(3), 1000);
    const std::vector<D2D1_POINT_2F> slides = pane.Draw(Keys(100, 10), 1016);
    // Row 100 was fourth, at y 102, and is now first, at y 0. Its slide is therefore +102, the
    // opposite sign to a gain.
    EXPECT_FLOAT_EQ(slides[0].y, 3 * kItemMotionTrackerRow) << "the first old row comes up from below";
    for (uint64_t k : Keys(100, 10)) EXPECT_FLOAT_EQ(pane.tracker.ArrivalStrength(k), 0.0f) << k;
    EXPECT_FALSE(pane.tracker.arrivals);
}

TEST(ItemMotionTrackerTest, WhatForgetsTheRecords) {
    const struct {
        const char* name;
        double scrollY;
        uint64_t frameStep;
        bool enabled;
        bool animations;
        uint64_t content;
    } cases[] = {
        {"a scroll between the frames", 5.0, 1, true, true, kKey},
        {"a skipped frame", 0.0, 2, true, true, kKey},
        {"another folder, filter or view", 0.0, 1, true, true, kKey + 1},
        {"a listing of many folders or a loading one", 0.0, 1, false, true, kKey},
        {"client-area animations off", 0.0, 1, true, false, kKey},
    };
    // Each case gets a fresh Pane and differs from an ordinary frame in one argument, so a failure
    // points to that condition.
    for (const auto& c : cases) {
        Pane pane;
        pane.Frame(Keys(100, 10), 1000);
        // A slide and a light of an earlier change are still running.
        pane.Frame(Gained(1), 1016);
        ASSERT_TRUE(pane.tracker.Moving()) << c.name;
        // The frame stays open, so the checks below see the state as BeginFrame and the Slide
        // calls left it.
        const std::vector<D2D1_POINT_2F> slides =
            pane.Draw(Gained(2), 1032, c.scrollY, c.frameStep, c.enabled, c.animations, c.content);
        // The other two cases, enabled or animations false, only keep a new motion from starting;
        // what is already running carries on.
        const bool forgets = c.scrollY != 0.0 || c.frameStep != 1 || c.content != kKey;
        EXPECT_FLOAT_EQ(pane.tracker.ArrivalStrength(2), 0.0f) << c.name << ": the new row is not lit";
        if (forgets) {
            EXPECT_FLOAT_EQ(slides[2].y, 0.0f) << c.name;
            EXPECT_FLOAT_EQ(pane.tracker.ArrivalStrength(1), 0.0f) << c.name << ": the earlier light is gone";
            EXPECT_TRUE(pane.tracker.previousPositions.empty()) << c.name;
        } else {
            // No new slide starts, but the one under way runs out.
            EXPECT_GT(pane.tracker.ArrivalStrength(1), 0.0f) << c.name;
            // Row 100 began at -34 in the previous frame. After 16 ms about 0.756 of that is left,
            // roughly -25.7. A new slide for row 2 would have pushed it past -34.
            EXPECT_LT(slides[2].y, 0.0f) << c.name;
            EXPECT_GT(slides[2].y, -kItemMotionTrackerRow) << c.name;
        }
    }
}

TEST(ItemMotionTrackerTest, AskingTwiceInAFrameGivesTheSameSlide) {
    Pane pane;
    pane.Frame(Keys(100, 10), 1000);
    pane.Draw(Gained(2), 1016);
    // Draw has already asked for row 100 in this frame. The same key at the same position, y 68,
    // must not count as a second move.
    const D2D1_POINT_2F again = pane.tracker.Slide(100, 0.0f, 2 * kItemMotionTrackerRow);
    EXPECT_FLOAT_EQ(again.y, -2 * kItemMotionTrackerRow);
    pane.tracker.EndFrame();
    const std::vector<D2D1_POINT_2F> later = pane.Frame(Gained(2), 1016 + 90);
    // After 90 ms an eighth of the 68 pixels is left, -8.5, which shows that the second question
    // neither restarted nor doubled the slide.
    EXPECT_NEAR(later[2].y, -2 * kItemMotionTrackerRow * 0.125f, 1e-3);
}

}  // namespace
}  // namespace quorl::ui
