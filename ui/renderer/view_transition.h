#pragma once

// The record of a pane's view-mode transition as far as its items need it: whether it runs, how
// long it has run and where each item stood when it began; and the place, size and opacity of an
// item at the present moment of the transition.

#include <cstdint>
#include <unordered_map>

#include "ui/d2d1_declarations.h"

namespace quorl::ui {

// One item at the present moment of a transition.
struct ItemTransitionSample {
    // The item has not reached its new place yet.
    bool running = false;
    // The item was not shown before the transition: it fades in and rises into its place.
    bool newItem = false;
    // 0 at the start to 1 at the new place.
    float progress = 1.0f;
    float opacity = 1.0f;
    D2D1_RECT_F itemRect{};
    D2D1_RECT_F iconRect{};
    // Where the item's old icon stood; for a new item, its moving icon rectangle.
    D2D1_RECT_F outgoingIconRect{};
};

struct ViewTransition {
    // The item and icon rectangles of an item when the transition began.
    struct StartRects {
        D2D1_RECT_F item{};
        D2D1_RECT_F icon{};
    };

    bool animating = false;
    // Milliseconds since the transition began.
    float elapsedMs = 0.0f;
    // By item key.
    std::unordered_map<uint64_t, StartRects> start;

    // The item of key `key`, whose new rectangles are `item` and `icon`, as the `ordinal`-th item
    // asked in this frame (from 0): later items start a little later, up to 90 ms, and every item
    // takes 400 ms on a critically damped spring. An item without a start place rises by `slide`
    // pixels while it fades in.
    ItemTransitionSample InterpolateItem(uint64_t key, const D2D1_RECT_F& item, const D2D1_RECT_F& icon, int32_t ordinal,
                                         float slide) const;
};

}  // namespace quorl::ui
