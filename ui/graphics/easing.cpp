/*
 * Turns time stamps into a fraction from 0 to 1 and shapes such fractions into easing curves.
 */
#include "ui/graphics/easing.h"

#include <algorithm>

namespace quorl {

float SmoothStep(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float EaseOutCubic(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float rest = 1.0f - t;
    // For example, 0.5 gives 1 - 0.125 = 0.875.
    return 1.0f - rest * rest * rest;
}

float ElapsedFraction(uint64_t start, uint64_t now, uint32_t duration_ms) {
    // Tested first, so a zero duration counts as finished and is never divided by.
    if (duration_ms == 0 || now >= start + duration_ms) return 1.0f;
    if (now <= start) return 0.0f;
    return static_cast<float>(now - start) / static_cast<float>(duration_ms);
}

}  // namespace quorl
