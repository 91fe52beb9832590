#pragma once

// The easing record of the painter's animations: a progress from 0 to 1 over a duration, shaped by one
// of a few fixed curves. Time is in the caller's unit (milliseconds at every caller) and is passed in,
// so a tween holds no clock and can be evaluated for any frame time.

#include <cstdint>

namespace quorl::ui::fluent {

// The shapes of a tween's progress. Values outside this list behave as kEaseLinear.
enum EaseCurve : int32_t {
    kEaseLinear = 0,
    kEaseQuadraticOut = 1,
    kEaseCubicOut = 2,
    kEaseQuadraticInOut = 3,
    kEaseSineInOut = 4,
    kEaseSineOut = 5,
};

struct Tween {
    float duration = 0;           // in the caller's time unit
    int32_t curve = kEaseLinear;  // an EaseCurve
    float start = 0;              // start time, same unit

    // The eased progress at time t, in 0..1. A tween without a positive duration jumps from 0 to 1 at
    // its start.
    float ValueAt(float t) const;
};

}  // namespace quorl::ui::fluent
