#pragma once

// The sidebar's scroll bar shows while the sidebar scrolls and while the pointer is on it, then
// fades out: its opacity (`shown`) and its hover highlight (`hot`), stepped by the window's timer.

#include <cstdint>

namespace quorl::ui {

// `value` moved toward `target` by elapsed / rise on the way up or elapsed / fall on the way down,
// never past it; unchanged when it is there already.
float RampToward(float value, float target, uint64_t elapsed_ms, uint64_t rise_ms, uint64_t fall_ms);

struct ScrollbarReveal {
    float shown = 0.0f;
    float hot = 0.0f;
    bool held = false;
    uint64_t show_until = 0;
    uint64_t last_tick = 0;
    bool ticked = false;

    // The content scrolled: the bar stays for a second from now.
    void Poke(uint64_t now);
    // The pointer is on the bar or drags its thumb; letting go keeps it a second longer.
    void SetHeld(bool is_held, uint64_t now);
    // One timer step; true when a value changed and the bar must be drawn again.
    bool Advance(uint64_t now);
    // A value still moves, or the bar is about to fade: the window keeps its fast timer.
    bool IsAnimating(uint64_t now) const;
};

}  // namespace quorl::ui
