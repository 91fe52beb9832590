/*
 * Scans the alpha bytes of a BGRA image once and turns the outermost visible columns and rows into
 * fractions of its size; input that is empty, too short or fully transparent gives the whole image
 * instead.
 */
#include "ui/graphics/opaque_bounds.h"

namespace quorl::ui {

D2D1_RECT_F OpaqueBounds(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, uint32_t stride) {
    constexpr D2D1_RECT_F whole{0.0f, 0.0f, 1.0f, 1.0f};
    if (width == 0 || height == 0) return whole;
    // 64-bit sizes: a 32-bit product of a large width and height would wrap and pass the checks.
    const uint64_t rowBytes = static_cast<uint64_t>(width) * 4;
    if (pixels.size() < rowBytes * height) return whole;
    const uint64_t pitch = stride == 0 ? rowBytes : stride;
    if (pitch < rowBytes || pixels.size() < pitch * height) return whole;

    uint32_t minX = width;
    uint32_t minY = height;
    uint32_t maxX = 0;
    uint32_t maxY = 0;
    bool any = false;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels.data() + pitch * y;
        for (uint32_t x = 0; x < width; ++x) {
            if (row[static_cast<size_t>(x) * 4 + 3] == 0) continue;
            any = true;
            if (x < minX) minX = x;
            if (x > maxX) maxX = x;
            if (y < minY) minY = y;
            if (y > maxY) maxY = y;
        }
    }
    if (!any) return whole;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // The + 1 puts the right and bottom edges behind the last visible pixel: columns 8 to 55 of a
    // 64-pixel image give 8 / 64 = 0.125 and 56 / 64 = 0.875.
    return D2D1_RECT_F{static_cast<float>(minX) / w, static_cast<float>(minY) / h, static_cast<float>(maxX + 1) / w,
                       static_cast<float>(maxY + 1) / h};
}

}  // namespace quorl::ui
