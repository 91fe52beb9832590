#pragma once

// A small bitmap icon handed to a popup-menu entry: width × height 32-bit pixels, premultiplied BGRA,
// row by row.

#include <cstdint>
#include <vector>

namespace quorl::common {

struct MenuIconPixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

}  // namespace quorl::common
