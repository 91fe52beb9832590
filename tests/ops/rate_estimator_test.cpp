/*
 * Checks the estimator that turns progress updates into a smoothed rate and a remaining time.
 * Reset stores a starting sample, and each Update passes the time in milliseconds, the amount done
 * and the total. Accepted samples form a sliding window from which the rate is measured, and the
 * remaining seconds follow from that rate. Times are passed in as plain numbers, so the results do
 * not depend on a clock.
 */
#include "ops/rate_estimator.h"

#include <gtest/gtest.h>

namespace quorl::ops {
namespace {

TEST(TransferRateEstimatorTest, SamplesCloserThanATenthOfASecondWaitUnlessTheWorkIsDone) {
    TransferRateEstimator estimator;
    estimator.Reset(0, 0);
    estimator.Update(50, 10, 1000);
    // The one sample is the one stored by Reset; the update at 50 ms left no trace.
    EXPECT_EQ(estimator.samples.size(), 1u) << "too close to the last sample";
    // Also within 100 ms, but done equals total, and dropping it would leave the progress short of
    // its end.
    estimator.Update(60, 1000, 1000);
    ASSERT_EQ(estimator.samples.size(), 2u) << "the final update always passes";
    EXPECT_EQ(estimator.samples.back().value, 1000u);
    estimator.Update(60, 1000, 1000);
    EXPECT_EQ(estimator.samples.size(), 2u) << "a sample at the same tick replaces the newest";
}

TEST(TransferRateEstimatorTest, NoRateBeforeTheSamplesSpanThreeQuartersOfASecond) {
    TransferRateEstimator estimator;
    estimator.Reset(0, 0);
    // The last update here makes the samples span 700 ms, just below the 750 ms needed.
    for (uint64_t now = 100; now <= 700; now += 100) estimator.Update(now, now, 10000);
    EXPECT_EQ(estimator.rate, 0.0);
    EXPECT_EQ(estimator.secondsRemaining, 0u);
    // The span is now 800 ms: 800 units in 0.8 s is 1000 per second, and the 9200 left take 9.2 s.
    estimator.Update(800, 800, 10000);
    EXPECT_DOUBLE_EQ(estimator.rate, 1000.0);
    EXPECT_EQ(estimator.secondsRemaining, 10u) << "the first estimate is 9.2 s rounded up";
}

TEST(TransferRateEstimatorTest, ADoneCountGoingBackRestarts) {
    TransferRateEstimator estimator;
    estimator.Reset(0, 0);
    estimator.Update(1000, 1000, 100000);
    ASSERT_GT(estimator.rate, 0.0);
    // 500 is less than the 1000 already recorded, so the old samples are dropped and this update
    // becomes the new starting point.
    estimator.Update(2000, 500, 100000);
    EXPECT_EQ(estimator.rate, 0.0);
    EXPECT_EQ(estimator.secondsRemaining, 0u);
    ASSERT_EQ(estimator.samples.size(), 1u);
    EXPECT_EQ(estimator.samples.front().tick, 2000u);
    EXPECT_EQ(estimator.samples.front().value, 500u);
}

TEST(TransferRateEstimatorTest, TheEstimateRisesByFortyFivePercentAndFallsByTwentyOfTheGapOnceASecond) {
    struct Row {
        const char* name;
        uint64_t secondDone;
        uint64_t expected;
    };
    // After one second at 1000 units per second the estimate is 99 s; the second update measures
    // another rate over two seconds and smooths it with a one-second time constant.
    const Row rows[] = {
        // 750/s measured, smoothed to 841.97/s: 116.99 s left, 99 + 0.45 x 17.99 = 107.1.
        {"slower: the estimate rises", 1500, 107},
        // 1500/s measured, smoothed to 1316.06/s: 73.70 s left, 99 - 0.2 x 25.30 = 93.94.
        {"faster: the estimate falls", 3000, 94},
    };
    for (const Row& row : rows) {
        TransferRateEstimator estimator;
        estimator.Reset(0, 0);
        estimator.Update(1000, 1000, 100000);
        ASSERT_EQ(estimator.secondsRemaining, 99u) << row.name;
        // The slower row has 1500 units in two seconds, 750 per second. Smoothing keeps e^-1 of
        // the old rate: 1000 - 250 x 0.632 = 842.
        estimator.Update(2000, row.secondDone, 100000);
        EXPECT_EQ(estimator.secondsRemaining, row.expected) << row.name;
        const uint64_t held = estimator.secondsRemaining;
        // Only 500 ms after the last change, so the estimate holds although the 5000 extra units
        // raise the measured rate.
        estimator.Update(2500, row.secondDone + 5000, 100000);
        EXPECT_EQ(estimator.secondsRemaining, held) << row.name << ": at most one change a second";
    }
}

TEST(TransferRateEstimatorTest, TheEstimateIsAtLeastOneSecondUntilDoneAndNoneAtOrBelowTheMinimumRate) {
    TransferRateEstimator estimator;
    estimator.Reset(0, 0);
    // One unit is left at 999999 per second, about a millionth of a second, which is raised to 1.
    estimator.Update(1000, 999999, 1000000);
    EXPECT_EQ(estimator.secondsRemaining, 1u) << "work left is never estimated at 0 s";
    estimator.Update(2000, 1000000, 1000000);
    EXPECT_EQ(estimator.secondsRemaining, 0u) << "done";

    TransferRateEstimator slow;
    slow.Reset(0, 0);
    // 99 units at one per second would be 99 s, but the rate is not above the minimum, so zero
    // stands for no estimate.
    slow.Update(1000, 1, 100);
    EXPECT_DOUBLE_EQ(slow.rate, 1.0);
    EXPECT_EQ(slow.secondsRemaining, 0u) << "one unit a second is too slow to estimate";
}

TEST(TransferRateEstimatorTest, TheSampleWindowKeepsAboutFourSeconds) {
    TransferRateEstimator estimator;
    estimator.Reset(0, 0);
    for (uint64_t now = 500; now <= 10000; now += 500) estimator.Update(now, now, 1000000);
    ASSERT_GE(estimator.samples.size(), 2u);
    // With updates 500 ms apart, the two checks put the oldest sample at 6000 or 6500: one sample
    // at or near the window's edge is kept, so the rate still covers about four seconds.
    EXPECT_GT(estimator.samples[1].tick + 4000, 10000u) << "the second-oldest sample is within the window";
    EXPECT_LE(estimator.samples.front().tick + 4000, 10000u + 500u);
}

}  // namespace
}  // namespace quorl::ops
