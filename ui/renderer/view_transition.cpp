// A pane's view-mode transition: its record from frame to frame, and where each item stands in it.

#include "ui/renderer/view_transition.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorl::ui {

namespace {

// The new texts start to appear 120 ms in and are whole at 340 ms.
constexpr float kFadeInScaleMs = 400.0f;
constexpr float kFadeInDelay = 0.3f;
constexpr float kFadeInSpan = 0.55f;

// Each edge moves by itself, so a rectangle changes size while it travels.
D2D1_RECT_F Between(const D2D1_RECT_F& from, const D2D1_RECT_F& to, float p) {
    return D2D1_RECT_F{from.left + (to.left - from.left) * p, from.top + (to.top - from.top) * p,
                       from.right + (to.right - from.right) * p, from.bottom + (to.bottom - from.bottom) * p};
}

// The spring's value at t = 1 before normalising, so that every item ends exactly at its place.
float SpringEnd() {
    // (1 + 7) e^-7 is about 0.0073, so the raw curve stops near 0.9927; undivided, an item
    // travelling 1000 pixels would end some 7 pixels short.
    static const float end = 1.0f - 8.0f * std::exp(-7.0f);
    return end;
}

}  // namespace

float SmoothStep(float t) {
    const float x = std::clamp(t, 0.0f, 1.0f);
    return (3.0f - 2.0f * x) * x * x;
}

ViewTransition::Frame ViewTransition::Update(uint64_t key, int32_t mode, uint64_t frame, uint64_t now, bool loading,
                                             const D2D1_RECT_F& body, double scrollX, double scrollY,
                                             float rowHeight, uint64_t rowCount,
                                             std::shared_ptr<const std::vector<ListGroup>> groups,
                                             bool systemAnimations) {
    // The same frame number counts as continuous as well as the next one. After a gap the recorded
    // rectangles no longer show what was last on screen.
    const bool continues = valid && key == contentKey && (frame == frameId || frame == frameId + 1);
    if (!continues) {
        previousFrame.clear();
        currentFrame.clear();
        start.clear();
        animating = false;
    } else {
        // What the last frame drew becomes the previous frame; this frame records afresh.
        std::swap(previousFrame, currentFrame);
        currentFrame.clear();
        if (mode != viewMode) {
            if (!loading && !previousFrame.empty() && systemAnimations) {
                // A mode change during a running transition also lands here, and starts again from
                // the rectangles last recorded.
                std::swap(start, previousFrame);
                previousViewMode = viewMode;
                // Must come before `current` is overwritten below, while it still describes the
                // old view's layout.
                previous = current;
                startMs = now;
                advanceMs = now;
                elapsedMs = 0.0f;
                frameCount = 0;
                animating = true;
            } else {
                // A change that may not animate also ends a running transition, whose start places
                // belonged to an earlier change.
                animating = false;
                start.clear();
            }
        }
    }

    if (animating) {
        if (now != startMs) {
            // A clock that steps back counts as 0 instead of wrapping round. A frame 200 ms late
            // adds 33 ms, so a transition can outlast kDurationMs on the clock.
            const uint64_t step = now > advanceMs ? now - advanceMs : 0;
            elapsedMs += static_cast<float>(std::min(step, kMaxStepMs));
            advanceMs = now;
        }
        // The limit is the longest delay of 90 ms plus the 400 ms of one item, so the last item
        // has arrived when the start places are dropped.
        if (elapsedMs >= static_cast<float>(kDurationMs)) {
            animating = false;
            start.clear();
        } else {
            ++frameCount;
        }
    }

    valid = true;
    contentKey = key;
    viewMode = mode;
    frameId = frame;
    updateMs = now;
    // Stored in still frames too, because the next mode change takes it as its `previous`.
    current = Snapshot{true, body, scrollX, scrollY, rowHeight, rowCount, std::move(groups)};

    Frame result;
    result.animating = animating;
    result.fadeIn = animating ? SmoothStep((elapsedMs / kFadeInScaleMs - kFadeInDelay) / kFadeInSpan) : 1.0f;
    return result;
}

void ViewTransition::Record(uint64_t key, const D2D1_RECT_F& item, const D2D1_RECT_F& icon) {
    // Once the map is full, a key already in it is not updated either.
    if (currentFrame.size() < kMaxRecordedItems) currentFrame[key] = StartRects{item, icon};
}

ItemTransitionSample ViewTransition::InterpolateItem(uint64_t key, const D2D1_RECT_F& item, const D2D1_RECT_F& icon,
                                                     int32_t ordinal, float slide) const {
    ItemTransitionSample sample;
    sample.itemRect = item;
    sample.iconRect = icon;
    sample.outgoingIconRect = icon;
    if (!animating) return sample;

    // 6 ms for each place in the order: ordinal 5 waits 30 ms, and from ordinal 15 on the wait
    // stays at 90 ms. A negative ordinal waits 0 ms.
    const float delay = static_cast<float>(std::min(6 * std::max(ordinal, 0), 90));
    const float t = std::clamp(elapsedMs > delay ? (elapsedMs - delay) / 400.0f : 0.0f, 0.0f, 1.0f);
    // With ordinal 5 at 130 ms, t is 0.25 and p about 0.53. The upper bound catches rounding past
    // 1.
    const float p = std::min((1.0f - std::exp(-7.0f * t) * (1.0f + 7.0f * t)) / SpringEnd(), 1.0f);
    sample.running = t < 1.0f;
    sample.progress = p;

    const auto found = start.find(key);
    if (found != start.end()) {
        sample.itemRect = Between(found->second.item, item, p);
        sample.iconRect = Between(found->second.icon, icon, p);
        sample.outgoingIconRect = found->second.icon;
        return sample;
    }
    sample.newItem = true;
    sample.opacity = p;
    // Shrinks to 0 as p nears 1: with a slide of 10 and p at 0.53 the item is drawn 4.7 pixels
    // below its place.
    const float drop = (1.0f - p) * slide;
    sample.itemRect.top += drop;
    sample.itemRect.bottom += drop;
    sample.iconRect.top += drop;
    sample.iconRect.bottom += drop;
    sample.outgoingIconRect = sample.iconRect;
    return sample;
}

}  // namespace quorl::ui
