/*
 * Stacks picture, title, subtitle and button in one centred column: the optional rows are settled
 * first, the picture is sized from the height they leave, and each rectangle starts from the
 * bottom of the one above.
 */
#include "ui/view_model/empty_state_layout.h"

#include <algorithm>

namespace quorl::ui {

EmptyStateLayout LayoutEmptyStatePanel(const D2D1_RECT_F& rect, float unit, bool with_button, float aspect) {
    const float u = unit;
    const float r = aspect <= 0.05f ? 1.4222223f : aspect;
    const float w = std::max(0.0f, rect.right - rect.left);
    const float h = std::max(0.0f, rect.bottom - rect.top);

    EmptyStateLayout out;
    out.subtitle_shown = h >= 220.0f * u;
    out.button_shown = with_button && h >= 280.0f * u && w >= 180.0f * u;
    const float subtitle = out.subtitle_shown ? 20.0f * u : 0.0f;
    const float subtitle_gap = out.subtitle_shown ? 2.0f * u : 0.0f;
    const float button = out.button_shown ? 34.0f * u : 0.0f;
    const float button_gap = out.button_shown ? 14.0f * u : 0.0f;
    const float text_block = subtitle_gap + 24.0f * u + subtitle + button_gap + button;

    // In a 400 by 400 area at unit 1, with the button and the default aspect, the text block is
    // 94, so 262 * 1.4222223 gives about 373; the cap of 200 wins and the picture is about 141
    // high.
    const float p = std::min(std::max(h - text_block - 44.0f * u, 60.0f * u) * r,
                             std::max(std::min(200.0f * u, w - 32.0f * u), 72.0f * u));
    const float q = p / r;
    // The floor of 8 units keeps the picture below the area's top edge when the stack is taller
    // than the area.
    const float top = rect.top + std::max((h - (q + 2.0f * u + text_block)) / 2.0f, 8.0f * u);
    const float cx = (rect.left + rect.right) / 2.0f;
    out.picture = D2D1_RECT_F{cx - p / 2.0f, top, cx + p / 2.0f, top + q};
    out.title = D2D1_RECT_F{rect.left + 12.0f * u, top + q + 2.0f * u, rect.right - 12.0f * u, top + q + 26.0f * u};
    out.subtitle = D2D1_RECT_F{rect.left + 12.0f * u, out.title.bottom + subtitle_gap, rect.right - 12.0f * u,
                               out.title.bottom + subtitle_gap + subtitle};
    const float half = std::min(w - 32.0f * u, 142.0f * u) / 2.0f;
    out.button = D2D1_RECT_F{cx - half, out.subtitle.bottom + button_gap, cx + half,
                             out.subtitle.bottom + button_gap + button};
    return out;
}

}  // namespace quorl::ui
