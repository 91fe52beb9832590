#pragma once

// Free helpers of the item pictures: the pixel size asked of a thumbnail, the sizes the folder
// thumbnails are asked in, the link badge's size, and the shield drawn on hidden system entries.

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

struct Theme;

// The pixel size a caller asks of a file's thumbnail in view mode `mode` for a square of `side`
// pixels: the side rounded, at least 256 in extra-large and large icons and 128 in medium icons,
// within 32 to 512.
int ThumbnailPixelSize(uint8_t mode, float side);

// The pixel size a folder's thumbnail is asked in for a box of that rectangle: 64, 128, 256 or 512,
// the least not below its longer side, so that resized icons reuse the pictures made.
int32_t FolderThumbnailBucket(const D2D1_RECT_F& rect);

// "C:\" and its long form "\\?\C:\": a drive's root, which gets no folder thumbnail.
bool IsDriveRootPath(std::wstring_view path);

// The side in pixels of the link badge on a picture of `side` pixels at scale `s`: half the side
// within 7 to 11 DIP, in whole pixels, on pictures below 32 DIP; else 0.3 of the side within 11 to
// 22 DIP; never more than the side.
float LinkBadgeSize(float side, float s);

// What the link badge of an icon view shows of a link's target: a URL whole, else its folder (up to
// and including its last "\" or "/"), or the whole target when it has neither.
std::wstring LinkTargetFolderText(const std::wstring& target);

// The shield of a protected system entry against the icon's rectangle.
void DrawSystemItemShield(ID2D1DeviceContext* dc, const D2D1_RECT_F& iconRect, float scale, const Theme& theme);

}  // namespace quorl::ui
