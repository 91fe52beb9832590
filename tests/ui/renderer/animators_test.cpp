// The per-item fades and the sliding rectangle, stepped frame by frame with given times.

#include "ui/renderer/animators.h"

#include <gtest/gtest.h>

#include "ui/graphics/theme.h"

namespace quorl::ui {
namespace {

// Steps FadeTracker and RectAnimator through made-up frames and checks the value or rectangle each
// returns. Both take an owner, a key or id, a frame number and a time in milliseconds, so a test
// moves the clock by choosing numbers and nothing waits. Both follow the curve 1 - (1 - t)^3, over
// 220 ms for a fade and over the given duration for a slide. Each object remembers earlier calls,
// so the calls of a test form one sequence and their order matters.
constexpr uint64_t kOwner = 77;
// A frame clock far from 0, as the performance counter's milliseconds are.
constexpr uint64_t kT0 = 5'000'000'000ull;

TEST(FadeTrackerTest, AShownItemFadesInAndOutFromWhereItIs) {
    FadeTracker fades;
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 1, true, 1, kT0, true, true), 0.0f);
    // 110 of the 220 ms is t = 0.5.
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 1, true, 2, kT0 + 110, true, true), 0.875f) << "1 - 0.5^3";
    // Hidden again it turns at the value it shows, and takes the whole fade time from there.
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 1, false, 3, kT0 + 110, true, true), 0.875f);
    // The way back runs the same curve from 0.875: at half time 0.5^3 = 0.125 of it is left, about
    // 0.109.
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 1, false, 4, kT0 + 220, true, true), 0.875f * 0.125f);
    EXPECT_EQ(fades.entries.size(), 1u);
    // The fade out began at kT0 + 110, so its 220 ms end exactly here, and the entry goes in the
    // same call that returns 0.
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 1, false, 5, kT0 + 330, true, true), 0.0f);
    EXPECT_TRUE(fades.entries.empty()) << "an item faded out is forgotten";
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 1, false, 6, kT0 + 400, true, true), 0.0f);
    EXPECT_TRUE(fades.entries.empty()) << "a hidden item makes no entry";

    // The clock may go back to kT0 here because key 2 has no entry yet: its fade counts from its
    // own first call.
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 2, true, 7, kT0, true, true), 0.0f);
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 2, true, 8, kT0 + 220, true, true), 1.0f);
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 2, true, 9, kT0 + 10000, true, true), 1.0f);
}

TEST(FadeTrackerTest, WithoutAnimationTheValueJumps) {
    FadeTracker fades;
    // The sixth argument is the caller's wish to animate, the seventh the system's; if either is
    // false the value jumps.
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 1, true, 1, kT0, false, true), 1.0f);
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 1, false, 2, kT0 + 10, false, true), 0.0f);
    EXPECT_TRUE(fades.entries.empty());
    // Animated by the caller but not by the system: shown and hidden at once as well.
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 3, true, 3, kT0, true, false), 1.0f);
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 3, false, 4, kT0 + 10, true, false), 0.0f);
    EXPECT_TRUE(fades.entries.empty());
}

TEST(FadeTrackerTest, ItemsNotAskedForInThePreviousFrameAndOtherOwnersAreForgotten) {
    FadeTracker fades;
    // Both items share frame number 1, as items drawn in one frame do.
    fades.ValueWith(kOwner, 1, true, 1, kT0, true, true);
    fades.ValueWith(kOwner, 2, true, 1, kT0, true, true);
    // Frame 2 asks for item 2 only; item 1 stays one frame longer.
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 2, true, 2, kT0 + 110, true, true), 0.875f);
    EXPECT_EQ(fades.entries.size(), 2u);
    // Frame 3 keeps what frame 2 asked for. Item 1 was last asked for in frame 1, so its entry is
    // gone and it begins at 0; had it been kept, 220 ms after its start it would read 1.
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 1, true, 3, kT0 + 220, true, true), 0.0f) << "item 1 starts again";
    EXPECT_EQ(fades.entries.count(2), 1u);
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 2, true, 3, kT0 + 220, true, true), 1.0f);

    // Key 2 stood at 1 for kOwner. The change of owner drops the old entries, so the same key
    // starts a new fade and is the only one left.
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner + 1, 2, true, 4, kT0 + 230, true, true), 0.0f) << "another folder";
    EXPECT_EQ(fades.entries.size(), 1u);
}

TEST(FadeTrackerTest, PastItsBoundNewItemsAreShownWithoutAFade) {
    FadeTracker fades;
    // All keys are added under one frame number, because a later frame would drop those it does
    // not ask for.
    for (uint64_t key = 0; key < FadeTracker::kMaxEntries; ++key) {
        fades.ValueWith(kOwner, key, true, 1, kT0, true, true);
    }
    EXPECT_EQ(fades.entries.size(), FadeTracker::kMaxEntries);
    // Without room for an entry the end value is returned, 1 for shown and 0 for hidden. Both keys
    // must lie outside the range filled above to count as new.
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 100000, true, 1, kT0, true, true), 1.0f);
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 100001, false, 1, kT0, true, true), 0.0f);
    EXPECT_EQ(fades.entries.size(), FadeTracker::kMaxEntries);
    EXPECT_FLOAT_EQ(fades.ValueWith(kOwner, 5, true, 1, kT0 + 110, true, true), 0.875f) << "kept items go on";
}

TEST(FadeTrackerTest, TheSystemSettingDecidesWhetherANewItemFades) {
    FadeTracker fades;
    // Value follows the machine's setting, so the expectation asks for it too and the test holds
    // with animations on or off.
    EXPECT_FLOAT_EQ(fades.Value(kOwner, 1, true, 1, kT0, true), AnimationsEnabled() ? 0.0f : 1.0f);
}

D2D1_RECT_F Box(float left, float top) { return D2D1::RectF(left, top, left + 100, top + 30); }

void AnimatorsExpectRect(const D2D1_RECT_F& r, const D2D1_RECT_F& e, const char* what) {
    EXPECT_NEAR(r.left, e.left, 1e-3) << what;
    EXPECT_NEAR(r.top, e.top, 1e-3) << what;
    EXPECT_NEAR(r.right, e.right, 1e-3) << what;
    EXPECT_NEAR(r.bottom, e.bottom, 1e-3) << what;
}

TEST(RectAnimatorTest, ANewTargetSlidesThereInItsDuration) {
    RectAnimator slide;
    AnimatorsExpectRect(slide.UpdateWith(kOwner, 1, Box(0, 0), 1, kT0 - 20, 100, true), Box(0, 0), "the first target at once");
    EXPECT_TRUE(slide.done);
    // A new id starts the slide from the rectangle last returned, and its time counts from this
    // call.
    AnimatorsExpectRect(slide.UpdateWith(kOwner, 2, Box(0, 100), 2, kT0, 100, true), Box(0, 0), "the start at 0 ms");
    EXPECT_FALSE(slide.done);
    AnimatorsExpectRect(slide.UpdateWith(kOwner, 2, Box(0, 100), 3, kT0 + 50, 100, true), Box(0, 87.5f), "87.5 % at 50 ms");
    AnimatorsExpectRect(slide.UpdateWith(kOwner, 2, Box(0, 100), 3, kT0 + 99, 100, true), Box(0, 99.9999f), "the same frame");
    AnimatorsExpectRect(slide.UpdateWith(kOwner, 2, Box(0, 100), 4, kT0 + 100, 100, true), Box(0, 100), "the target at 100 ms");
    EXPECT_TRUE(slide.done);
    AnimatorsExpectRect(slide.UpdateWith(kOwner, 2, Box(0, 100), 5, kT0 + 500, 100, true), Box(0, 100), "and after");
}

TEST(RectAnimatorTest, ATargetThatMovesWhileSlidingDragsTheStartAlong) {
    RectAnimator slide;
    slide.UpdateWith(kOwner, 1, Box(0, 0), 1, kT0, 100, true);
    slide.UpdateWith(kOwner, 2, Box(0, 100), 2, kT0, 100, true);
    // The view scrolled by 10 while the highlight slides: start and target both move.
    AnimatorsExpectRect(slide.UpdateWith(kOwner, 2, Box(0, 90), 3, kT0 + 50, 100, true), Box(0, 77.5f), "moved along");
    // The target moved by -10, so the start went from 0 to -10 and the distance stays 100: -10 +
    // 87.5 = 77.5. With the start left at 0 the result would have been 78.75.
    AnimatorsExpectRect(slide.start, Box(0, -10), "start");
    AnimatorsExpectRect(slide.UpdateWith(kOwner, 2, Box(0, 90), 4, kT0 + 100, 100, true), Box(0, 90), "ends at the target");
    // At rest, a moved target of the same id is taken at once.
    AnimatorsExpectRect(slide.UpdateWith(kOwner, 2, Box(5, 60), 5, kT0 + 120, 100, true), Box(5, 60), "at rest");
    EXPECT_TRUE(slide.done);
}

TEST(RectAnimatorTest, AGapInFramesAnotherOwnerNoDurationOrNoAnimationsJump) {
    struct Case {
        const char* what;
        uint64_t owner;
        uint64_t frame;
        uint32_t duration;
        bool animations;
    };
    // Each case changes one thing from a call that would slide: kOwner, frame 3, 100 ms,
    // animations on.
    const Case cases[] = {
        {"a skipped frame id", kOwner, 4, 100, true},
        {"another owner", kOwner + 1, 3, 100, true},
        {"a duration of 0", kOwner, 3, 0, true},
        {"client-area animations off", kOwner, 3, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RectAnimator slide;
        // Two calls in consecutive frames leave the animator at rest with a known last frame, 2,
        // so that frame 4 is a gap and frame 3 is not.
        slide.UpdateWith(kOwner, 1, Box(0, 0), 1, kT0, 100, true);
        slide.UpdateWith(kOwner, 1, Box(0, 0), 2, kT0 + 10, 100, true);
        AnimatorsExpectRect(slide.UpdateWith(c.owner, 2, Box(0, 100), c.frame, kT0 + 20, c.duration, c.animations),
                   Box(0, 100), "jumped");
        EXPECT_TRUE(slide.done);
    }
    RectAnimator running;
    running.UpdateWith(kOwner, 1, Box(0, 0), 1, kT0, 100, true);
    // This starts the slide; 10 ms into it the curve would give 27.1, so a result of 100 shows the
    // jump.
    running.UpdateWith(kOwner, 2, Box(0, 100), 2, kT0, 100, true);
    AnimatorsExpectRect(running.UpdateWith(kOwner, 2, Box(0, 100), 4, kT0 + 10, 100, true), Box(0, 100),
               "a gap ends a running slide");
}

TEST(RectAnimatorTest, TheSystemSettingDecidesWhetherItSlides) {
    RectAnimator slide;
    slide.Update(kOwner, 1, Box(0, 0), 1, kT0, 100);
    AnimatorsExpectRect(slide.Update(kOwner, 2, Box(0, 100), 2, kT0, 100), AnimationsEnabled() ? Box(0, 0) : Box(0, 100),
               "the start, or the target at once");
}

}  // namespace
}  // namespace quorl::ui
