/*
 * Converts a time into eased progress by scaling it to x in 0..1 and shaping x with the chosen
 * curve. The curves run from 0 to 1, apart from rounding.
 */
#include "ui/graphics/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorl::ui::fluent {

float Tween::ValueAt(float t) const {
    if (!(duration > 0)) return t >= start ? 1.0f : 0.0f;
    // Written so that a time that is not a number counts as not started.
    const float raw = (t - start) / duration;
    const float x = raw > 0 ? std::min(raw, 1.0f) : 0.0f;
    constexpr float kPi = std::numbers::pi_v<float>;
    switch (curve) {
        case kEaseQuadraticOut:
            return 1.0f - (1.0f - x) * (1.0f - x);
        case kEaseCubicOut:
            return 1.0f - (1.0f - x) * (1.0f - x) * (1.0f - x);
        case kEaseQuadraticInOut:
            // Two parabolas meet at one half: x = 0.25 gives 0.125, and x = 0.75 gives 1 - 0.25 /
            // 2 = 0.875.
            return x < 0.5f ? 2.0f * x * x : 1.0f - (2.0f - 2.0f * x) * (2.0f - 2.0f * x) / 2.0f;
        case kEaseSineInOut:
            return (1.0f - std::cos(kPi * x)) / 2.0f;
        case kEaseSineOut:
            return std::sin(kPi * x / 2.0f);
        default:
            return x;
    }
}

}  // namespace quorl::ui::fluent
