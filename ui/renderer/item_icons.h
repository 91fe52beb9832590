#pragma once

// Free helpers of the item pictures: the pixel size asked of a thumbnail, and the shield drawn on
// hidden system entries.

#include <cstdint>

#include "ui/d2d1_declarations.h"

namespace quorl::ui {

struct Theme;

// The pixel size a caller asks of a file's thumbnail in view mode `mode` for a square of `side`
// pixels.
int ThumbnailPixelSize(uint8_t mode, float side);

// The shield of a protected system entry against the icon's rectangle.
void DrawSystemItemShield(ID2D1DeviceContext* dc, const D2D1_RECT_F& iconRect, float scale, const Theme& theme);

}  // namespace quorl::ui
