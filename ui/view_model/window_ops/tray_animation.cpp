// The per-frame tick of the staging tray block: the stack's depth, the entry of a new front card,
// the hover lift, the card motions, the leaving cards and the throw particles.

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "app/window/app_state.h"
#include "app/panes/tray.h"
#include "ui/view_model/tray_cards.h"
#include "ui/view_model/tray_view.h"

namespace quorl {
namespace {

// Moves `value` toward `target` by `factor`; a step too small to see snaps to the target. True when
// the value changed.
bool EaseToward(float& value, float target, float factor) {
    // The test is on the size of the step, not on the distance left: with a factor of 0.2 the
    // value snaps once it is within 0.0075 of the target, since 0.0075 * 0.2 = 0.0015.
    const float next = value + (target - value) * factor;
    if (std::fabs(next - value) > 0.0015f) {
        value = next;
        return true;
    }
    // The snap also reports a change, so the frame that shows the exact target is still drawn; the
    // next call finds the values equal and returns false.
    if (value != target) {
        value = target;
        return true;
    }
    return false;
}

// The leaving animation of a card that is no longer shown; true when it has finished.
bool StepLeavingCard(TrayCardMotion& m, uint64_t now, float d) {
    // The unsigned difference wraps while the delay is still running, and the signed cast turns it
    // back into a negative time. With a start of 1000, a delay of 60 and a `now` of 1016, t is
    // -44.
    const float t = static_cast<float>(static_cast<int64_t>(now - m.leave_start - m.leave_delay));
    switch (m.leave_kind) {
        case 0: {
            const float g = std::clamp(t / 140.0f, 0.0f, 1.0f);
            // Quadratic fade from the opacity the card had when it began to leave: after 70 ms g
            // is 0.5, which leaves a quarter of it.
            m.opacity = (1.0f - g) * (1.0f - g) * m.leave_opacity;
            return g >= 1.0f;
        }
        case 1: {
            // A staggered card keeps its place and opacity until its delay has passed.
            if (t < 0.0f) return false;
            const float r = std::clamp(t / 560.0f, 0.0f, 1.0f);
            // It first pulls back, then accelerates away.
            const float e = ui::CubicBezier(0.45f, -0.25f, 0.85f, 0.55f, r);
            // Each value runs from its recorded start to a fixed end, so a card thrown while it
            // was tilted or displaced does not jump. The curve's negative second argument takes e
            // below 0 at first, which moves the values backwards.
            m.fly = m.from_fly + (1.25f - m.from_fly) * e;
            m.dx = (1.0f - e) * m.from_dx;
            m.dy = m.from_dy + (40.0f - m.from_dy) * e;
            m.tilt = m.from_tilt + (32.0f - m.from_tilt) * e;
            m.scale = 1.0f - 0.08f * e;
            m.highlight = 0.0f;
            // The fade starts 60 ms after the flight.
            const float q = std::clamp((t - 60.0f) / 500.0f, 0.0f, 1.0f);
            m.opacity = (1.0f - ui::CubicBezier(0.42f, 0.0f, 1.0f, 1.0f, q)) * m.leave_opacity;
            return r >= 1.0f;
        }
        // A card that is still in the tray but has no slot any more. It finishes its running
        // motion and sinks to depth 3; the 1200 ms limit removes it even if motion_kind never
        // returns to 0.
        default: {
            m.Step(now);
            if (m.motion_kind != 1) EaseToward(m.depth, 3.0f, d);
            m.highlight = 0.0f;
            if (t > 1200.0f) return true;
            return m.motion_kind == 0 && m.depth >= 2.99f;
        }
    }
}

// Tells a card that merely lost its slot in the stack from one whose item has left the tray; the
// two leave in different ways.
bool TrayHasPath(const app::Tray& tray, const std::wstring& path) {
    for (const app::TrayGroup& group : tray.groups) {
        for (const app::TrayItem& item : group.items) {
            if (item.path == path) return true;
        }
    }
    return false;
}

}  // namespace

// One frame of the block; returns whether something changed and another frame is worth drawing.
// The order matters: the rotation is settled first, then the shown cards are matched by path to
// their entries in tray_motion, and whatever entry is left over is treated as leaving. The
// requests left by the gestures, tray_brought_back_path and tray_leave_marks, are used up by a
// single tick.
bool TickTrayAnimations(AppState& state, uint64_t now) {
    bool changed = false;
    // The first tick counts as one 16 ms frame, and a `now` behind the last tick gives 0 instead
    // of a huge wrapped difference.
    const uint64_t dt = state.tray_last_tick == 0 ? 16 : now - std::min(now, state.tray_last_tick);
    // Elapsed time in units of 16 ms, capped at 100 ms (6.25 units) so that a long pause does not
    // finish the animations in one jump.
    const float w = static_cast<float>(std::min<uint64_t>(dt, 100)) * 0.0625f;
    state.tray_last_tick = now;
    // The power makes the easing independent of the frame rate: 16 ms gives 0.2, and 32 ms gives
    // 0.36, the same as two steps of 0.2.
    const float d = 1.0f - std::pow(0.8f, w);

    // `|=` evaluates its right side even when `changed` is already true; a short-circuiting `||`
    // would skip the step and stall this value.
    changed |= EaseToward(state.tray_drop_highlight, state.tray_drop_over ? 1.0f : 0.0f, d);

    const app::Tray& tray = state.tray;
    const int32_t count = tray.ItemCount();
    const int32_t front = TrayFrontIndex(state.tray, state.tray_rotation);
    if (front != state.tray_rotation) {
        state.tray_rotation = front;
        changed = true;
    }
    // Compared before tray_previous_count is overwritten below; the card loop needs the result as
    // well.
    const bool grew = state.tray_previous_count < count;
    // New items bring the newest group to the front.
    if (grew && front != 0) {
        state.tray_rotation = 0;
        changed = true;
    }
    state.tray_previous_count = count;

    // Gathered after the rotation is final, so that position 0 is the front card of this very
    // frame.
    const std::vector<TrayCardRef> cards = TrayCardsFrom(tray, static_cast<uint64_t>(state.tray_rotation),
                                                         static_cast<uint64_t>(ui::TrayCardSlots()));
    const int32_t hovered = HoveredTrayCardIndex(state.tray, state.tray_rotation, state.hover.element,
                                                 state.hover.index, state.hover.sub_index);
    const TrayCardDrag& drag = state.tray_drag;
    // A drag counts as hovering, so the stack stays lifted when the pointer leaves the card while
    // carrying it.
    changed |= EaseToward(state.tray_hover_amount, hovered >= 0 || drag.dragging ? 1.0f : 0.0f, d);

    // For a 16 ms frame these factors are 0.16, 0.28 and 0.25.
    const float appear_factor = 1.0f - std::pow(0.84f, w);
    const float highlight_factor = 1.0f - std::pow(0.72f, w);
    const float opacity_factor = 1.0f - std::pow(0.75f, w);
    std::unordered_set<std::wstring_view, TrayPathHash> shown;
    shown.reserve(cards.size() * 2);
    for (size_t k = 0; k < cards.size(); ++k) {
        const TrayCardRef& ref = cards[k];
        const std::wstring& path = ref.entry->path;
        const auto [slot, created] = state.tray_motion.try_emplace(path);
        // The view refers to the key held by the map, not to the tray's string. The removal loop
        // below erases just the entries that are missing from this set.
        shown.insert(slot->first);
        TrayCardMotion& m = slot->second;
        if (created || m.leaving) {
            // A card that faded or was thrown and comes back starts afresh; one that had rotated
            // out keeps its motion.
            if (m.leaving && m.leave_kind != 2) m = TrayCardMotion{};
            m.leaving = false;
            // This value remains for a front card that appears without the tray having grown.
            // Other cards behind the front are set to 3 and ease forward: towards index 2 with a
            // factor of 0.2 the depth goes 3, 2.8, 2.64.
            m.depth = static_cast<float>(k);
            m.appear = 1.0f;
            if (k == 0 && grew) {
                m.appear = 0.0f;
                m.depth = 0.0f;
            } else if (k > 0) {
                m.depth = 3.0f;
            }
            changed = true;
        }
        // Comes after the entry setup above so that it overrides the depth chosen there, and it
        // also cancels a motion that the card was still in.
        if (path == state.tray_brought_back_path) {
            m.appear = 0.0f;
            m.depth = 0.0f;
            m.motion_kind = 0;
            m.fly = m.dx = m.dy = m.tilt = 0.0f;
            changed = true;
        }
        // The two texts are derived from the path once per entry, while the fields below are
        // copied anew each tick because the item behind the path can change.
        if (m.name.empty()) m.name = TrayCardNameOf(path);
        if (m.folder.empty()) m.folder = TrayCardFolderOf(path);
        m.attributes = ref.entry->attributes;
        m.is_folder = ref.entry->is_directory;
        m.size = ref.entry->size;
        m.missing = !ref.entry->exists;
        const size_t group = static_cast<size_t>(ref.group);
        // A group index outside the list reads as false instead of reaching past the end.
        m.move_group = group < tray.groups.size() && tray.groups[group].move;
        m.scale = 1.0f;
        // The dragged card follows the pointer directly, without easing. The factors match those
        // in EndTrayCardDrag, so the release continues from the drawn position: an offset of 100
        // by 40 gives dx 100, dy 14 and a tilt of 7.
        if (drag.dragging && path == drag.path) {
            m.motion_kind = 0;
            m.fly = 0.0f;
            m.dx = drag.dx;
            m.dy = drag.dy * 0.35f;
            m.tilt = drag.dx * 0.07f;
            changed = true;
        } else if (m.Step(now)) {
            changed = true;
        }
        const float index = static_cast<float>(k);
        // While a swap (kind 1) runs, the depth is held, although the card's index has already
        // moved to its new place in the order.
        if (m.motion_kind != 1) changed |= EaseToward(m.depth, index, d);
        changed |= EaseToward(m.appear, 1.0f, appear_factor);
        changed |= EaseToward(m.highlight, k == 0 && hovered == 0 && !drag.dragging ? 1.0f : 0.0f, highlight_factor);
        changed |= EaseToward(m.opacity, 1.0f, opacity_factor);
    }
    // Cleared even when no shown card matched, so a stale path cannot restart a card's entry
    // later.
    state.tray_brought_back_path.clear();

    // At most eight leaving cards animate at once; the ninth and later are dropped at once.
    int32_t leaving = 0;
    for (auto it = state.tray_motion.begin(); it != state.tray_motion.end();) {
        if (shown.contains(it->first)) {
            ++it;
            continue;
        }
        TrayCardMotion& m = it->second;
        // The first tick without a slot fixes the start time, the opacity and the way of leaving;
        // later ticks just advance that choice.
        if (!m.leaving) {
            m.leaving = true;
            m.leave_start = now;
            m.leave_opacity = m.opacity;
            m.leave_delay = 0;
            const auto mark = state.tray_leave_marks.find(it->first);
            if (mark != state.tray_leave_marks.end()) {
                m.leave_kind = mark->second.kind;
                m.leave_delay = mark->second.delay;
            } else {
                // Without a mark, a card whose item is still in the tray sinks to the back (2),
                // and one whose item is gone fades (0).
                m.leave_kind = TrayHasPath(tray, it->first) ? 2 : 0;
            }
            // A throw takes over from any swap or spring in progress, starting at the card's
            // present position.
            if (m.leave_kind == 1) {
                m.motion_kind = 0;
                m.motion_start = now;
                m.from_fly = m.fly;
                m.from_dx = m.dx;
                m.from_dy = m.dy;
                m.from_tilt = m.tilt;
            }
        }
        ++leaving;
        // Set even on the tick that erases the card, so that a frame without it gets drawn.
        changed = true;
        const bool finished = StepLeavingCard(m, now, d);
        if (finished || leaving > 8) {
            it = state.tray_motion.erase(it);
        } else {
            ++it;
        }
    }
    // Marks last for one tick. If a tick ran between the marking and the removal of the items, the
    // cards would fade instead of being thrown.
    state.tray_leave_marks.clear();

    std::vector<TrayParticle>& particles = state.tray_particles;
    const size_t before = particles.size();
    // Compares sums rather than subtracting, because a particle's start may lie up to 59 ms in the
    // future and `now - p.start` would wrap.
    std::erase_if(particles, [now](const TrayParticle& p) { return now >= p.start + kTrayParticleLifeMs; });
    // The size check covers the tick that removes the last particle, whose disappearance still has
    // to be drawn.
    if (!particles.empty() || particles.size() != before) changed = true;
    return changed;
}

}  // namespace quorl
