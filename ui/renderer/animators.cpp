// Per-item fades and sliding rectangles, timed by the frame clock.

#include "ui/renderer/animators.h"

#include <algorithm>
#include <iterator>

#include "ui/graphics/theme.h"
#include "ui/graphics/tween.h"

namespace quorl::ui {

namespace {

// The eased progress of `elapsed` of `duration` milliseconds. Only the difference of two frame
// times is turned into a float, so that large clock values keep their precision.
float Eased(uint64_t from, uint64_t now, uint32_t duration) {
    const float elapsed = now > from ? static_cast<float>(now - from) : 0.0f;
    return fluent::Tween{static_cast<float>(duration), fluent::kEaseCubicOut, 0.0f}.ValueAt(elapsed);
}

bool SameRect(const D2D1_RECT_F& a, const D2D1_RECT_F& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

float Blend(float from, float to, float progress) { return from + (to - from) * progress; }

}  // namespace

std::unordered_map<uint64_t, FadeTracker::Entry, RowIndexHash> FadeTracker::MakeEntries() {
    std::unordered_map<uint64_t, Entry, RowIndexHash> map;
    map.max_load_factor(1.0f);
    return map;
}

float FadeTracker::Value(uint64_t owner, uint64_t key, bool shown, uint64_t frame, uint64_t now, bool animate) {
    return ValueWith(owner, key, shown, frame, now, animate, AnimationsEnabled());
}

float FadeTracker::ValueWith(uint64_t owner, uint64_t key, bool shown, uint64_t frame, uint64_t now, bool animate,
                             bool systemAnimations) {
    if (owner != ownerKey) {
        entries.clear();
        ownerKey = owner;
    }
    if (frame != frameId) {
        // Items that the previous frame did not ask for have left the view.
        for (auto it = entries.begin(); it != entries.end();) {
            it = it->second.lastFrame + 1 < frame ? entries.erase(it) : std::next(it);
        }
        frameId = frame;
    }
    const bool fades = animate && systemAnimations;
    auto found = entries.find(key);
    if (found == entries.end()) {
        if (!shown) return 0.0f;
        // Past the bound an item is simply shown; the bound follows the visible items.
        if (entries.size() >= kMaxEntries) return 1.0f;
        Entry entry;
        entry.target = 1.0f;
        entry.startMs = now;
        entry.value = fades ? 0.0f : 1.0f;
        found = entries.emplace(key, entry).first;
    }
    Entry& entry = found->second;
    const float target = shown ? 1.0f : 0.0f;
    if (target != entry.target) {
        // Turn from the value shown at this moment, not from where the last fade began.
        entry.value = fades ? Blend(entry.value, entry.target, Eased(entry.startMs, now, kFadeMs)) : target;
        entry.target = target;
        entry.startMs = now;
    }
    if (!animate) entry.value = entry.target;
    entry.lastFrame = frame;
    const float result = Blend(entry.value, entry.target, Eased(entry.startMs, now, kFadeMs));
    if (!shown && result <= 0.0f) entries.erase(found);
    return result;
}

D2D1_RECT_F RectAnimator::Update(uint64_t owner, uint64_t id, const D2D1_RECT_F& rect, uint64_t frame, uint64_t now,
                                 uint32_t duration) {
    return UpdateWith(owner, id, rect, frame, now, duration, AnimationsEnabled());
}

D2D1_RECT_F RectAnimator::UpdateWith(uint64_t owner, uint64_t id, const D2D1_RECT_F& rect, uint64_t frame,
                                     uint64_t now, uint32_t duration, bool systemAnimations) {
    const auto jump = [&] {
        start = target = current = rect;
        done = true;
    };
    if (!valid || owner != ownerKey || (frame != frameId && frame != frameId + 1)) {
        jump();
    } else if (id == targetId) {
        if (!SameRect(rect, target)) {
            if (done) {
                jump();
            } else {
                // The target moved under a running slide: the slide keeps its timing and moves along.
                start.left += rect.left - target.left;
                start.top += rect.top - target.top;
                start.right += rect.right - target.right;
                start.bottom += rect.bottom - target.bottom;
                target = rect;
            }
        }
    } else if (!systemAnimations || duration == 0) {
        jump();
    } else {
        start = current;
        target = rect;
        durationMs = duration;
        startMs = now;
        done = false;
    }
    targetId = id;
    frameId = frame;
    ownerKey = owner;
    valid = true;
    if (!done) {
        const uint64_t elapsed = now > startMs ? now - startMs : 0;
        if (elapsed >= durationMs) {
            current = target;
            done = true;
        } else {
            const float progress = Eased(startMs, now, durationMs);
            current = D2D1::RectF(Blend(start.left, target.left, progress), Blend(start.top, target.top, progress),
                                  Blend(start.right, target.right, progress),
                                  Blend(start.bottom, target.bottom, progress));
        }
    }
    return current;
}

}  // namespace quorl::ui
