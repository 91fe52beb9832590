#pragma once

// The easing curves of the window's own animations (the details panel, the pane highlight, the
// filter box and the sidebar's collapse), as plain functions of a progress. The window's tick
// steps them and the sidebar's layout eases its collapse with them, so they live in the rendering
// foundation that both may use.

#include <cstdint>

namespace quorl {

// t·t·(3 − 2t) for t in 0..1.
float SmoothStep(float t);
// 1 − (1 − t)³ for t in 0..1.
float EaseOutCubic(float t);
// The part of `duration_ms` that has passed from `start` to `now`, within 0..1.
float ElapsedFraction(uint64_t start, uint64_t now, uint32_t duration_ms);

}  // namespace quorl
