#pragma once

// The record with which a pane body slides its items to their new places when the folder gains or
// loses a few rows, and lights the rows that arrived. Timed with the renderer's frame clock and
// continued only across consecutive frames of one content with unchanged scroll offsets. UI thread
// only.

#include <cstdint>
#include <unordered_map>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

class ItemMotionTracker {
public:
    // Items slide for this long; arrived rows stay lit for this long, fading.
    static constexpr uint64_t kSlideMs = 180;
    static constexpr uint64_t kArrivalMs = 900;
    // A change of more rows than this at once is shown without motion.
    static constexpr uint64_t kMaxChangedRows = 30;

    // Starts the frame `frame` at time `now` for the content `key` scrolled to (scrollX, scrollY)
    // with `rowCount` rows. A change of 1 to kMaxChangedRows rows since the previous frame of the
    // same content and scroll starts a slide when `enabled` (not for listings of many folders or
    // loading ones) and `systemAnimations` (the system's client-area animations) are both true;
    // rows gained are lit as they arrive. Any other content, a skipped frame or a scroll forgets
    // every item.
    void BeginFrame(uint64_t key, double scrollX, double scrollY, uint64_t rowCount, uint64_t frame, uint64_t now,
                    bool enabled, bool systemAnimations);
    // The offset to draw the item of key `key` by, whose layout places it at (left, top); records
    // where it is drawn. Asking again for the same item in the frame gives the same answer.
    D2D1_POINT_2F Slide(uint64_t key, float left, float top);
    // How strongly the item is lit as newly arrived: from 1 when it arrived down to 0 after
    // kArrivalMs.
    float ArrivalStrength(uint64_t key) const;
    // After the frame's items: drops the slide once it is over and the arrivals that faded.
    void EndFrame();
    // Whether a slide or an arrival highlight still needs frames.
    bool Moving() const { return !startOffsets.empty() || !arrivalTimes.empty(); }

    bool valid = false;
    // A slide was started in this frame, and rows were added.
    bool animating = false;
    bool arrivals = false;
    uint64_t contentKey = 0;
    double scrollX = 0.0;
    double scrollY = 0.0;
    uint64_t rowCount = 0;
    uint64_t frameId = 0;
    uint64_t nowMs = 0;
    uint64_t startMs = 0;
    // By item key: where each item was drawn in the previous frame and in this one, how far from
    // its new place a sliding item started, and when an arrived row came.
    std::unordered_map<uint64_t, D2D1_POINT_2F> previousPositions;
    std::unordered_map<uint64_t, D2D1_POINT_2F> currentPositions;
    std::unordered_map<uint64_t, D2D1_POINT_2F> startOffsets;
    std::unordered_map<uint64_t, uint64_t> arrivalTimes;
};

}  // namespace quorl::ui
