/*
 * Tells a click from a drag for one press of the pointer and moves the preview while dragging.
 * BeginPress starts a press, Drag follows the movement and EndPress closes it; they share the
 * pending and dragging flags, of which at most one is set. Click leaves both flags as they are, so
 * EndPress has to follow it.
 */
#include "ui/preview/details_preview_pointer.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

namespace quorl::ui {

bool DetailsPreviewPointer::BeginPress(bool shown, float x, float y) {
    if (!shown) return false;
    press_x = last_x = x;
    press_y = last_y = y;
    pending = true;
    dragging = false;
    return true;
}

bool DetailsPreviewPointer::Hover(bool over) {
    if (hovered == over) return false;
    hovered = over;
    return true;
}

void DetailsPreviewPointer::Drag(float x, float y, int32_t dragWidth, int32_t dragHeight) {
    if (!pending && !dragging) return;
    if (!dragging) {
        // The rectangle is the one DragDetect uses: a point on its edge is still inside.
        const bool inside = std::fabs(x - press_x) <= static_cast<float>(dragWidth) / 2.0f &&
                            std::fabs(y - press_y) <= static_cast<float>(dragHeight) / 2.0f;
        // The last point stays at the press point until the rectangle is left, so the first drag
        // step covers the whole way: with a width of 4, 2 pixels are inside and 3 pan by 3.
        if (inside) return;
        dragging = true;
        pending = false;
    }
    const float dx = x - last_x;
    const float dy = y - last_y;
    last_x = x;
    last_y = y;
    if (zoom > 1.0f) {
        pan_x += dx;
        pan_y += dy;
    } else if (document) {
        // The page follows the pointer: dragging down shows what is above.
        scroll_y = std::max(0.0f, scroll_y - dy);
    }
}

void DetailsPreviewPointer::Drag(float x, float y) {
    Drag(x, y, GetSystemMetrics(SM_CXDRAG), GetSystemMetrics(SM_CYDRAG));
}

void DetailsPreviewPointer::Click(float x, float y) {
    if (click) click(x, y);
}

void DetailsPreviewPointer::EndPress() {
    pending = false;
    dragging = false;
}

}  // namespace quorl::ui
