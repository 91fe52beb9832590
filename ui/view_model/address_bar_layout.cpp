/*
 * Divides the search box among its parts: the scope chip is placed from the left edge, the buttons
 * and the mode chip from the right edge inwards, and the text box gets what remains between them.
 * The width steps are chosen in DIP and the sizes scaled back to pixels, so the layout changes at
 * the same logical width at any scale.
 */
#include "ui/view_model/address_bar_layout.h"

#include <algorithm>

namespace quorl::ui {

AddressBarLayout LayoutAddressBar(const D2D1_RECT_F& rect, float scale) {
    // A scale of zero or less cannot be divided by and counts as 1.
    const float s = scale > 0.0f ? scale : 1.0f;
    const float w = (rect.right - rect.left) / s;
    // Chips and buttons keep 3 DIP above and below; the text box 2 DIP.
    const float top = rect.top + 3.0f * s;
    const float bottom = rect.bottom - 3.0f * s;
    const float inset = 4.0f * s;
    const float button = (w >= 140.0f ? 24.0f : 14.0f) * s;

    AddressBarLayout out;
    const float scope_width = (w >= 340.0f ? 104.0f : w >= 280.0f ? 88.0f : w >= 200.0f ? 28.0f : 0.0f) * s;
    const float scope_left = rect.left + inset;
    out.scope = D2D1_RECT_F{scope_left, top, scope_left + scope_width, bottom};

    const float last_right = rect.right - inset;
    const float last_left = last_right - (w >= 140.0f ? button : 0.0f);
    out.last_button = D2D1_RECT_F{last_left, top, last_right, bottom};
    out.clear_slot = D2D1_RECT_F{last_left, top, last_left, bottom};

    const float options_left = last_left - (w >= 260.0f ? button : 0.0f);
    out.options = D2D1_RECT_F{options_left, top, last_left, bottom};

    const float mode_right = options_left - 2.0f * s;
    const float mode_width = (w >= 400.0f ? 92.0f : w >= 140.0f ? 26.0f : 12.0f) * s;
    out.mode = D2D1_RECT_F{mode_right - mode_width, top, mode_right, bottom};
    out.mode_copy = out.mode;
    out.text_end = D2D1_RECT_F{mode_right, top, mode_right, bottom};

    const float text_left = out.scope.right + (scope_width > 0.0f ? 6.0f * s : 0.0f);
    // A box too narrow for its chips leaves the text box empty at its left edge rather than turned
    // inside out.
    const float text_right = std::max(text_left, out.mode.left - 4.0f * s);
    // At scale 1, a box from 0 to 400 has the scope chip at 4 to 108, the mode chip at 254 to 346
    // and the text at 114 to 250.
    out.edit = D2D1_RECT_F{text_left, rect.top + 2.0f * s, text_right, rect.bottom - 2.0f * s};

    out.scope_label = w >= 280.0f;
    out.mode_label = w >= 400.0f;
    return out;
}

}  // namespace quorl::ui
