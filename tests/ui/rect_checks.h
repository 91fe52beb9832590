#pragma once

// What the layout tests share about a rectangle: a layout leaves every rectangle it does not lay out
// at {0, 0, 0, 0}.

#include <d2d1.h>

namespace quorl::ui {

inline bool IsZero(const D2D1_RECT_F& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

}  // namespace quorl::ui
