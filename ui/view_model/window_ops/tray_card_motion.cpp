/*
 * Sets up the card motions that the animation tick later plays. The gestures write start and end
 * values into the card's tray_motion entry and turn tray_rotation, which decides the front card;
 * nothing here moves a card over time. Ending a drag leads either to a swap or to a spring-back.
 * For items about to leave, marks are left by path for the tick to pick up, and the throw burst is
 * a separate list of particles.
 */
#include "ui/view_model/window_ops/tray_card_motion.h"

#include <algorithm>
#include <cmath>

#include "app/window/app_state.h"
#include "app/panes/tray.h"
#include "ui/view_model/tray_cards.h"

namespace quorl {
namespace {

// The whole window repaints; the frame clock keeps ticking while the tick reports motion.
void RepaintTray(AppState& state) {
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
    if (state.framePump.Running()) state.framePump.Wake();
}

}  // namespace

void StartTrayCardSwap(AppState& state, float direction, float dx, float dy, uint64_t now) {
    const int32_t count = state.tray.ItemCount();
    if (count <= 1) return;
    const std::vector<TrayCardRef> front =
        TrayCardsFrom(state.tray, static_cast<uint64_t>(TrayFrontIndex(state.tray, state.tray_rotation)), 1);
    if (front.empty()) return;
    // Creates the entry if the card has none yet.
    TrayCardMotion& m = state.tray_motion[front[0].entry->path];
    m.dx = dx;
    m.dy = dy;
    m.tilt = dx * 0.07f;
    m.motion_kind = 1;
    m.motion_start = now;
    // The from_ values hold where the motion begins and the to_ values where it ends, so a card
    // released in mid-drag departs from under the pointer.
    m.from_fly = m.fly;
    m.from_dx = dx;
    m.from_dy = dy;
    m.from_tilt = dx * 0.07f;
    const float sign = direction < 0.0f ? -1.0f : 1.0f;
    m.to_fly = sign * 1.18f;
    m.to_dy = dy;
    m.to_tilt = sign * 16.0f;
    // Turned after the front card has been looked up, as the lookup depends on the rotation. With
    // 3 items, front 2 wraps to 0.
    state.tray_rotation = (TrayFrontIndex(state.tray, state.tray_rotation) + 1) % count;
    RepaintTray(state);
}

void TrayCardBack(AppState& state) {
    const int32_t count = state.tray.ItemCount();
    if (count <= 1) return;
    // Adding count before the modulo keeps the result from going negative: with 3 items, front 0
    // becomes (0 + 3 - 1) % 3 = 2.
    state.tray_rotation = (TrayFrontIndex(state.tray, state.tray_rotation) + count - 1) % count;
    const std::vector<TrayCardRef> front =
        TrayCardsFrom(state.tray, static_cast<uint64_t>(state.tray_rotation), 1);
    // The tick shows this card entering at the front.
    if (!front.empty()) state.tray_brought_back_path = front[0].entry->path;
    RepaintTray(state);
}

void EndTrayCardDrag(AppState& state, bool commit, uint64_t now) {
    // Copied before the reset, because the rest of the method works from the old values while the
    // tick must no longer see a drag.
    const TrayCardDrag drag = state.tray_drag;
    state.tray_drag = TrayCardDrag{};
    // A press without a drag changes nothing.
    if (!drag.dragging) return;
    // A card held still before the release has no speed left.
    const float velocity = now - std::min(now, drag.last_move_tick) > 80 ? 0.0f : drag.velocity;
    // Either distance or speed is enough: a slow pull past 70 DIP flings, and so does a quick
    // flick of 20 DIP at 0.6 DIP per millisecond.
    const bool fling = std::fabs(drag.dx) > 70.0f || std::fabs(velocity) > 0.55f;
    // With a single item there is no card to take its place, so even a strong fling falls through
    // to the spring-back.
    if (commit && fling && state.tray.ItemCount() > 1) {
        // A short flick takes its direction from the speed, where the offset says little.
        const float direction = std::fabs(drag.dx) > 8.0f ? (drag.dx < 0.0f ? -1.0f : 1.0f)
                                                          : (velocity < 0.0f ? -1.0f : 1.0f);
        StartTrayCardSwap(state, direction, drag.dx, drag.dy * 0.35f, now);
        return;
    }
    // Uses find rather than operator[], so a card whose entry has gone is not created again just
    // to spring back.
    const auto found = state.tray_motion.find(drag.path);
    if (found != state.tray_motion.end()) {
        TrayCardMotion& m = found->second;
        m.dx = drag.dx;
        m.dy = drag.dy * 0.35f;
        m.tilt = drag.dx * 0.07f;
        m.motion_kind = 3;
        m.motion_start = now;
        m.from_fly = m.fly;
        m.from_dx = m.dx;
        m.from_dy = m.dy;
        m.from_tilt = m.tilt;
    }
    RepaintTray(state);
}

void MarkTrayCardsByPath(AppState& state, const std::vector<std::wstring>& paths, bool staggered) {
    uint64_t delay = 0;
    const int32_t front = TrayFrontIndex(state.tray, state.tray_rotation);
    // Walks the first four cards in display order, so the order of `paths` has no effect. Unlisted
    // cards use up no delay: if the first and third are listed, they get 0 and 60 ms.
    for (const TrayCardRef& card : TrayCardsFrom(state.tray, static_cast<uint64_t>(front), 4)) {
        const std::wstring& path = card.entry->path;
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) continue;
        state.tray_leave_marks[path] = TrayLeaveMark{1, delay};
        if (staggered) delay += 60;
    }
}

void SpawnTrayThrowParticles(AppState& state, uint64_t now) {
    // The generator below would stay at zero if seeded with zero; as the multiplier is odd, that
    // happens only when the low 32 bits of `now` are zero.
    uint32_t seed = static_cast<uint32_t>(now) * 2654435761u;
    const auto draw = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // The low 24 bits divided by 2^24 give a value from 0 up to but not including 1, and a
        // float holds 24 bits exactly.
        return static_cast<float>(seed & 0xFFFFFF) / 16777216.0f;
    };
    for (int32_t i = 0; i < 10; ++i) {
        TrayParticle particle;
        particle.start = now + static_cast<uint64_t>(draw() * 60.0f);
        // Each particle has its own tenth of the circle, about 0.628 rad, and strays by less than
        // 0.5 rad, so the directions never overlap. Particle 3 lies between about 1.885 and 2.385.
        particle.angle = draw() * 0.5f + (static_cast<float>(i) / 10.0f) * 6.2831855f;
        particle.distance = draw() * 16.0f + 16.0f;
        particle.scale = draw() * 0.9f + 0.8f;
        state.tray_particles.push_back(particle);
    }
    RepaintTray(state);
}

}  // namespace quorl
