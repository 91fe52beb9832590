#pragma once

// Where the visible part of an image lies, so that an icon with transparent margins can be placed and
// aligned by what a person sees of it rather than by its square.

#include <d2d1.h>

#include <cstdint>
#include <span>

namespace quorl::ui {

// The box around the pixels of a BGRA image whose alpha (the fourth byte of each pixel) is not 0, as
// fractions of the image: left = minX / width, top = minY / height, right = (maxX + 1) / width,
// bottom = (maxY + 1) / height. A stride of 0 means width * 4. The whole image, (0, 0, 1, 1), when the
// width or height is 0, when the buffer holds fewer than width * 4 * height bytes, when a non-zero
// stride is below width * 4 or the buffer holds fewer than stride * height bytes, or when no pixel is
// visible.
D2D1_RECT_F OpaqueBounds(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, uint32_t stride);

}  // namespace quorl::ui
