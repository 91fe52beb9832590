// The easing record: every curve at its start, middle and end, times before the start and after the
// end, tweens without a duration and unknown curves.

#include "ui/graphics/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorl::ui::fluent {
namespace {

// A tween is written as duration, curve and start. The expected values come from its progress p =
// (t - start) / duration, held to 0..1.
TEST(TweenTest, CurvesFollowTheirFormulas) {
    struct Case {
        const char* name;
        Tween tween;
        float t;
        float expected;
    };
    // Cubic out halfway has p = 85 / 170 = 0.5 and gives 1 - 0.5^3 = 0.875; starting at 1000 and
    // asking at 1085 gives the same. Quadratic in-out at 0.75 is in its second half: 1 - 2 *
    // 0.25^2 = 0.875. Without a positive duration the value jumps from 0 to 1 exactly at the
    // start, and a time that is not a number gives 0.
    const Case cases[] = {
        {"linear at a quarter", {100, kEaseLinear, 0}, 25, 0.25f},
        {"quadratic out at a quarter", {100, kEaseQuadraticOut, 0}, 25, 0.4375f},
        {"cubic out halfway", {170, kEaseCubicOut, 0}, 85, 0.875f},
        {"cubic out halfway after a late start", {170, kEaseCubicOut, 1000}, 1085, 0.875f},
        {"cubic out at a quarter", {100, kEaseCubicOut, 0}, 25, 0.578125f},
        {"quadratic in-out at a quarter", {100, kEaseQuadraticInOut, 0}, 25, 0.125f},
        {"quadratic in-out halfway", {100, kEaseQuadraticInOut, 0}, 50, 0.5f},
        {"quadratic in-out at three quarters", {100, kEaseQuadraticInOut, 0}, 75, 0.875f},
        {"sine in-out at a quarter", {100, kEaseSineInOut, 0}, 25, (1 - std::cos(3.14159265f / 4)) / 2},
        {"sine in-out halfway", {100, kEaseSineInOut, 0}, 50, 0.5f},
        {"sine out at a third", {90, kEaseSineOut, 0}, 30, 0.5f},
        {"unknown curve 6 is linear", {100, 6, 0}, 30, 0.3f},
        {"negative curve is linear", {100, -1, 0}, 70, 0.7f},
        {"before the start", {100, kEaseCubicOut, 50}, 10, 0.0f},
        {"after the end", {100, kEaseSineOut, 0}, 500, 1.0f},
        {"at the end", {100, kEaseQuadraticInOut, 0}, 100, 1.0f},
        {"at the start", {100, kEaseSineOut, 20}, 20, 0.0f},
        {"no duration, before the start", {0, kEaseCubicOut, 10}, 9.5f, 0.0f},
        {"no duration, at the start", {0, kEaseCubicOut, 10}, 10, 1.0f},
        {"no duration, after the start", {0, kEaseLinear, 10}, 11, 1.0f},
        {"negative duration jumps like none", {-5, kEaseLinear, 10}, 10, 1.0f},
        {"time that is not a number", {100, kEaseCubicOut, 0}, std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.tween.ValueAt(c.t), c.expected, 1e-5f) << c.name;
    }
}

TEST(TweenTest, EveryCurveRisesFromZeroToOneWithoutLeavingTheRange) {
    // Runs over the curve numbers, so a curve added after kEaseSineOut is covered only once this
    // bound is moved.
    for (int32_t curve = kEaseLinear; curve <= kEaseSineOut; ++curve) {
        const Tween tween{200, curve, 0};
        float previous = 0;
        for (int step = 0; step <= 40; ++step) {
            // Steps of 5 take the 40th to 200, the full duration, so the end itself is among the
            // samples.
            const float value = tween.ValueAt(static_cast<float>(step) * 5);
            // The small allowance is for rounding between neighbouring samples; the limits 0 and 1
            // get none.
            EXPECT_GE(value, previous - 1e-6f) << "curve " << curve << " falls at step " << step;
            EXPECT_GE(value, 0.0f) << "curve " << curve;
            EXPECT_LE(value, 1.0f) << "curve " << curve;
            previous = value;
        }
        EXPECT_FLOAT_EQ(tween.ValueAt(0), 0.0f) << "curve " << curve;
        EXPECT_FLOAT_EQ(tween.ValueAt(200), 1.0f) << "curve " << curve;
    }
}

}  // namespace
}  // namespace quorl::ui::fluent
