// The slide of a pane body's items after a small change of its rows, and the light on rows that
// arrived.

#include "ui/renderer/item_motion_tracker.h"

#include <unordered_map>
#include <utility>

namespace quorl::ui {

// Runs before the frame's Slide calls, which compare layout places with the positions kept here;
// EndFrame follows them.
void ItemMotionTracker::BeginFrame(uint64_t key, double x, double y, uint64_t rows, uint64_t frame, uint64_t now,
                                   bool enabled, bool systemAnimations) {
    // Exact comparison on purpose: any scroll moves every item, which is no motion of the rows.
    const bool same = valid && key == contentKey && (frame == frameId || frame == frameId + 1) && x == scrollX &&
                      y == scrollY;
    const uint64_t changed = rows > rowCount ? rows - rowCount : rowCount - rows;
    // A list that had no rows fills without motion.
    if (same && enabled && rowCount != 0 && changed >= 1 && changed <= kMaxChangedRows && systemAnimations) {
        // All offsets share one start time, so a new slide drops the old ones and Slide measures
        // them afresh.
        startOffsets.clear();
        startMs = now;
        arrivals = rowCount < rows;
        animating = true;
    } else {
        // With the same content, a running slide keeps its offsets and goes on.
        animating = false;
        if (!same) {
            startOffsets.clear();
            arrivalTimes.clear();
        }
    }
    std::swap(previousPositions, currentPositions);
    currentPositions.clear();
    // Must follow the swap, which has just moved the former content's positions in here.
    if (!same) previousPositions.clear();

    scrollX = x;
    scrollY = y;
    rowCount = rows;
    frameId = frame;
    contentKey = key;
    nowMs = now;
    valid = true;
}

D2D1_POINT_2F ItemMotionTracker::Slide(uint64_t key, float left, float top) {
    if (animating) {
        const auto previous = previousPositions.find(key);
        if (previous != previousPositions.end()) {
            // An item drawn at top 100 and now laid out at 134 gets -34, so it starts where it
            // was.
            const D2D1_POINT_2F d{previous->second.x - left, previous->second.y - top};
            if (d.x != 0.0f || d.y != 0.0f) startOffsets[key] = d;
        } else if (arrivals) {
            // Only frames that gained rows light unknown keys; after a removal they stay unlit.
            arrivalTimes[key] = nowMs;
        }
    }
    D2D1_POINT_2F slide{0.0f, 0.0f};
    const auto offset = startOffsets.find(key);
    if (offset != startOffsets.end()) {
        // 90 ms in, u is 0.5 and rest 0.125, so an offset of -34 has shrunk to -4.25.
        const float u = nowMs > startMs ? static_cast<float>(nowMs - startMs) / static_cast<float>(kSlideMs) : 0.0f;
        if (u < 1.0f) {
            // 1 - ease(u) for the ease-out cubic.
            const float rest = (1.0f - u) * (1.0f - u) * (1.0f - u);
            slide = D2D1_POINT_2F{rest * offset->second.x, rest * offset->second.y};
        }
    }
    // Storing the drawn place, not the layout's, lets a change during a slide continue without a
    // jump.
    currentPositions[key] = D2D1_POINT_2F{left + slide.x, top + slide.y};
    return slide;
}

float ItemMotionTracker::ArrivalStrength(uint64_t key) const {
    const auto found = arrivalTimes.find(key);
    // An arrival later than the clock would wrap the unsigned age.
    if (found == arrivalTimes.end() || found->second > nowMs) return 0.0f;
    const uint64_t age = nowMs - found->second;
    return age < kArrivalMs ? 1.0f - static_cast<float>(age) / static_cast<float>(kArrivalMs) : 0.0f;
}

void ItemMotionTracker::EndFrame() {
    // A clock behind the start also ends the slide; emptying the map lets Moving turn false.
    if (nowMs < startMs || nowMs - startMs >= kSlideMs) startOffsets.clear();
    std::erase_if(arrivalTimes, [&](const auto& entry) { return nowMs >= entry.second && nowMs - entry.second >= kArrivalMs; });
    animating = false;
}

}  // namespace quorl::ui
