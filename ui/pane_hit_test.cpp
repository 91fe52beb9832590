/*
 * Answers a hit test for one pane with a single rectangle test; for a point outside, the element
 * keeps what the caller put there.
 */
#include "ui/pane_hit_test.h"

#include "ui/rect_contains.h"

namespace quorl::ui {

HitResult& HitTestPane(MainRenderer& renderer, float x, float y, HitResult& result, const PaneView& view,
                       const D2D1_RECT_F& pane, int32_t paneIndex, bool active) {
    (void)renderer;
    (void)view;
    (void)active;
    result.pane = paneIndex;
    if (RectContains(pane, x, y)) result.element = ElementId::PaneBackground;
    return result;
}

}  // namespace quorl::ui
