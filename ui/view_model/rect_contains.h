#pragma once

// Whether a point lies in a rectangle, as every layout and hit test of a main window asks it: left
// and top inclusive, right and bottom exclusive, so that two rectangles that share an edge never
// both hold a point, and an all-zero rectangle (a part that is not shown) holds none.

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

inline bool RectContains(const D2D1_RECT_F& rect, float x, float y) {
    return rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
}

// The same with the width checked on its own, for callers that test rectangles which may come out
// inverted (right left of left); a point never lies in those either way, the name only says so.
inline bool RectContainsNonEmpty(const D2D1_RECT_F& rect, float x, float y) {
    return rect.left < rect.right && RectContains(rect, x, y);
}

}  // namespace quorl::ui
