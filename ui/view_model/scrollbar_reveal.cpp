/*
 * Steps a scroll bar's opacity and highlight using times in milliseconds that the caller passes
 * in. Poke and SetHeld only change the deadline and the held flag; Advance turns these into ramped
 * values, and IsAnimating tells whether further steps are needed.
 */
#include "ui/view_model/scrollbar_reveal.h"

#include <algorithm>

namespace quorl::ui {

namespace {

constexpr uint64_t kRevealLingerMs = 1000;
constexpr uint64_t kRevealMaxStepMs = 400;
constexpr uint64_t kRevealRiseMs = 100;
constexpr uint64_t kRevealFallMs = 400;
constexpr uint64_t kRevealHotMs = 120;
constexpr uint64_t kRevealFadeAheadMs = 150;

}  // namespace

float RampToward(float value, float target, uint64_t elapsed_ms, uint64_t rise_ms, uint64_t fall_ms) {
    if (value == target) return value;
    if (value < target) {
        // The durations are for a full 0 to 1 run: 50 ms of a 100 ms rise adds 0.5.
        const float step = rise_ms == 0 ? target - value : static_cast<float>(elapsed_ms) / static_cast<float>(rise_ms);
        return std::min(target, value + step);
    }
    const float step = fall_ms == 0 ? value - target : static_cast<float>(elapsed_ms) / static_cast<float>(fall_ms);
    return std::max(target, value - step);
}

void ScrollbarReveal::Poke(uint64_t now) { show_until = std::max(show_until, now + kRevealLingerMs); }

void ScrollbarReveal::SetHeld(bool is_held, uint64_t now) {
    // Only the change from held to free extends the deadline; repeated calls with false do not.
    if (held && !is_held) show_until = std::max(show_until, now + kRevealLingerMs);
    held = is_held;
}

bool ScrollbarReveal::Advance(uint64_t now) {
    const uint64_t elapsed = ticked ? std::min(now - last_tick, kRevealMaxStepMs) : 0;
    ticked = true;
    last_tick = now;
    const bool wanted = held || now < show_until;
    if (shown == 0.0f && !wanted) {
        const float before = hot;
        hot = RampToward(hot, 0.0f, elapsed, kRevealHotMs, kRevealHotMs);
        return hot != before;
    }
    const float shown_before = shown;
    const float hot_before = hot;
    // With no time elapsed, as on the first step, a ramp would not move, so the bar appears at
    // once.
    if (shown == 0.0f && elapsed == 0) {
        shown = 1.0f;
    } else {
        shown = RampToward(shown, wanted ? 1.0f : 0.0f, elapsed, kRevealRiseMs, kRevealFallMs);
    }
    hot = RampToward(hot, held ? 1.0f : 0.0f, elapsed, kRevealHotMs, kRevealHotMs);
    return shown != shown_before || hot != hot_before;
}

bool ScrollbarReveal::IsAnimating(uint64_t now) const {
    const bool wanted = held || now < show_until;
    if (shown != (wanted ? 1.0f : 0.0f)) return true;
    if (hot != (held ? 1.0f : 0.0f)) return true;
    // A fully shown bar needs no steps until 150 ms before its deadline: for 5000, from 4851 on.
    return shown > 0.0f && !held && (show_until < now + kRevealFadeAheadMs);
}

}  // namespace quorl::ui
