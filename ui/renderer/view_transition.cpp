#include "ui/renderer/view_transition.h"

#include <algorithm>
#include <cmath>

namespace quorl::ui {

namespace {

D2D1_RECT_F Between(const D2D1_RECT_F& from, const D2D1_RECT_F& to, float p) {
    return D2D1_RECT_F{from.left + (to.left - from.left) * p, from.top + (to.top - from.top) * p,
                       from.right + (to.right - from.right) * p, from.bottom + (to.bottom - from.bottom) * p};
}

// The spring's value at t = 1 before normalising, so that every item ends exactly at its place.
float SpringEnd() {
    static const float end = 1.0f - 8.0f * std::exp(-7.0f);
    return end;
}

}  // namespace

ItemTransitionSample ViewTransition::InterpolateItem(uint64_t key, const D2D1_RECT_F& item, const D2D1_RECT_F& icon,
                                                     int32_t ordinal, float slide) const {
    ItemTransitionSample sample;
    sample.itemRect = item;
    sample.iconRect = icon;
    sample.outgoingIconRect = icon;
    if (!animating) return sample;

    const float delay = static_cast<float>(std::min(6 * std::max(ordinal, 0), 90));
    const float t = std::clamp(elapsedMs > delay ? (elapsedMs - delay) / 400.0f : 0.0f, 0.0f, 1.0f);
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
    const float drop = (1.0f - p) * slide;
    sample.itemRect.top += drop;
    sample.itemRect.bottom += drop;
    sample.iconRect.top += drop;
    sample.iconRect.bottom += drop;
    sample.outgoingIconRect = sample.iconRect;
    return sample;
}

}  // namespace quorl::ui
