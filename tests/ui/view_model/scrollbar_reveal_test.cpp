// The sidebar scroll bar's reveal: the ramp toward a target, and the steps of the timer while the
// sidebar scrolls, the pointer holds the bar and the bar fades out, on ticks the test chooses.

#include "ui/view_model/scrollbar_reveal.h"

#include <gtest/gtest.h>

namespace quorl::ui {
namespace {

// The share is of the whole 0 to 1 range, not of the distance left: from 0.2 toward 0.5, 10 ms of
// a 100 ms ramp adds 0.1 and gives 0.3. The direction picks the time, so 100 ms going down uses
// the 400 ms fall and takes off 0.25.
TEST(RampToward, StepsByTheElapsedShareOfTheRampAndNeverPassesTheTarget) {
    const struct {
        const char* name;
        float value;
        float target;
        uint64_t elapsed;
        uint64_t rise;
        uint64_t fall;
        float result;
    } rows[] = {
        {"up a quarter", 0.0f, 1.0f, 25, 100, 400, 0.25f},
        {"down with the fall time", 1.0f, 0.0f, 100, 100, 400, 0.75f},
        {"up past the target stops there", 0.9f, 1.0f, 50, 100, 400, 1.0f},
        {"down past the target stops there", 0.1f, 0.0f, 100, 100, 400, 0.0f},
        {"at the target already", 1.0f, 1.0f, 100, 100, 400, 1.0f},
        {"toward a target between", 0.2f, 0.5f, 10, 100, 100, 0.3f},
        {"nothing elapsed", 0.4f, 1.0f, 0, 100, 400, 0.4f},
        {"a ramp of no time jumps", 0.4f, 0.0f, 5, 100, 0, 0.0f},
    };
    for (const auto& row : rows) {
        EXPECT_FLOAT_EQ(RampToward(row.value, row.target, row.elapsed, row.rise, row.fall), row.result) << row.name;
    }
}

TEST(ScrollbarReveal, AScrollShowsTheBarAtOnceThenItLingersAndFades) {
    ScrollbarReveal reveal;
    // Though it returns false, this call sets the tick the next step is measured from. Without it,
    // Advance(1050) would be a first step and show the bar in full instead of at 0.5.
    EXPECT_FALSE(reveal.Advance(1000)) << "nothing to show";
    EXPECT_FALSE(reveal.IsAnimating(1000));
    EXPECT_FLOAT_EQ(reveal.shown, 0.0f);

    reveal.Poke(1000);
    EXPECT_EQ(reveal.show_until, 2000u);
    EXPECT_TRUE(reveal.IsAnimating(1000));
    EXPECT_TRUE(reveal.Advance(1050));
    EXPECT_FLOAT_EQ(reveal.shown, 0.5f) << "50 ms of a 100 ms rise";
    EXPECT_TRUE(reveal.Advance(1100));
    EXPECT_FLOAT_EQ(reveal.shown, 1.0f);
    EXPECT_FALSE(reveal.Advance(1200)) << "shown and still wanted";
    EXPECT_FALSE(reveal.IsAnimating(1200));
    EXPECT_TRUE(reveal.IsAnimating(1900)) << "less than 150 ms before it fades";

    // A second scroll only moves the end later, never earlier.
    reveal.Poke(1500);
    EXPECT_EQ(reveal.show_until, 2500u);
    // Tick 500 alone would give an end of 1500, so the later 2500 has to win.
    reveal.Poke(500);
    EXPECT_EQ(reveal.show_until, 2500u);

    // The step runs from the last Advance at 1200, not from the end at 2500. Its 1400 ms are cut
    // to 400, which still empties the bar.
    EXPECT_TRUE(reveal.Advance(2600));
    EXPECT_FLOAT_EQ(reveal.shown, 0.0f) << "a step is at most 400 ms, the whole fall";
    EXPECT_FALSE(reveal.Advance(2700));
    EXPECT_FALSE(reveal.IsAnimating(2700));
}

TEST(ScrollbarReveal, TheFirstStepShowsAWantedBarAtOnce) {
    ScrollbarReveal reveal;
    reveal.Poke(100);
    EXPECT_TRUE(reveal.Advance(100));
    EXPECT_FLOAT_EQ(reveal.shown, 1.0f);
    EXPECT_FLOAT_EQ(reveal.hot, 0.0f);
}

TEST(ScrollbarReveal, HoldingTheBarKeepsItAndLightsItAndLettingGoLingers) {
    ScrollbarReveal reveal;
    reveal.Advance(0);
    reveal.SetHeld(true, 10);
    EXPECT_TRUE(reveal.IsAnimating(10));
    // Elapsed time counts from Advance(0), not from the hold at 10: 60 of 100 ms gives 0.6.
    EXPECT_TRUE(reveal.Advance(60));
    EXPECT_FLOAT_EQ(reveal.shown, 0.6f);
    EXPECT_FLOAT_EQ(reveal.hot, 0.5f) << "60 ms of 120";
    EXPECT_TRUE(reveal.Advance(200));
    EXPECT_FLOAT_EQ(reveal.shown, 1.0f);
    EXPECT_FLOAT_EQ(reveal.hot, 1.0f);
    EXPECT_FALSE(reveal.IsAnimating(5000)) << "held, nothing moves however long";
    // An unchanged step still moves the tick on, so the highlight at 5060 has lost 60 ms of its
    // 120 and not the whole time since 200.
    EXPECT_FALSE(reveal.Advance(5000));

    reveal.SetHeld(false, 5000);
    EXPECT_EQ(reveal.show_until, 6000u);
    EXPECT_TRUE(reveal.IsAnimating(5000)) << "the highlight goes";
    EXPECT_TRUE(reveal.Advance(5060));
    EXPECT_FLOAT_EQ(reveal.shown, 1.0f) << "the bar stays for a second";
    EXPECT_FLOAT_EQ(reveal.hot, 0.5f);
    EXPECT_TRUE(reveal.Advance(5200));
    EXPECT_FLOAT_EQ(reveal.hot, 0.0f);
    EXPECT_FALSE(reveal.IsAnimating(5500));
    EXPECT_TRUE(reveal.IsAnimating(5900)) << "less than 150 ms before it fades";
    // This makes the next step 200 ms long. Measured from 5200 it would reach the 400 ms cap and
    // hide the bar completely at 6100.
    EXPECT_FALSE(reveal.Advance(5900));
    EXPECT_TRUE(reveal.Advance(6100));
    EXPECT_FLOAT_EQ(reveal.shown, 0.5f) << "200 ms of the 400 ms fall";
    EXPECT_TRUE(reveal.IsAnimating(6100));

    // Letting go of a bar that was never held changes nothing.
    ScrollbarReveal idle;
    // A release that lingered unconditionally would set the end to 1100 and reveal an idle bar.
    idle.SetHeld(false, 100);
    EXPECT_EQ(idle.show_until, 0u);
}

}  // namespace
}  // namespace quorl::ui
