#pragma once

// Reading the items of a pane body back from a drawn window in the item view tests: colours as
// 0xRRGGBB, the ink of a box against its background, the best match of a colour in a box, and the
// files and folders of the listings they draw.

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "fs/dir_entry.h"
#include "tests/fs/entry_builders.h"
#include "tests/support/render_harness.h"
#include "ui/graphics/d2d1_declarations.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui::item_pixels {

using quorl::test::ToRgb;

inline int Luma(uint32_t p) {
    return (static_cast<int>((p >> 16) & 0xFF) * 2126 + static_cast<int>((p >> 8) & 0xFF) * 7152 +
            static_cast<int>(p & 0xFF) * 722) /
           10000;
}

// The largest difference of a colour channel.
inline int ChannelDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
    return d;
}

// The pixels of a box that differ from the background by more than `margin` in some channel: their
// bounds, their number and the lowest luma among them.
struct Ink {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int count = 0;
    int darkest = 255;
};
inline Ink InkIn(const test::Pixels& p, uint32_t background, float x0, float y0, float x1, float y1,
                 int margin = 40) {
    Ink ink;
    const int top = std::max(static_cast<int>(std::floor(y0)), 0);
    const int bottom = std::min(static_cast<int>(std::ceil(y1)), p.height);
    const int left = std::max(static_cast<int>(std::floor(x0)), 0);
    const int right = std::min(static_cast<int>(std::ceil(x1)), p.width);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const uint32_t pixel = test::Rgb(p.At(x, y));
            if (ChannelDistance(pixel, background) <= margin) continue;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x);
            ink.bottom = std::max(ink.bottom, y);
            ink.darkest = std::min(ink.darkest, Luma(pixel));
        }
    }
    return ink;
}

// The smallest channel distance to `rgb` of any pixel in the box.
inline int BestMatch(const test::Pixels& p, int x0, int y0, int x1, int y1, uint32_t rgb) {
    int best = 255;
    for (int y = std::max(y0, 0); y < std::min(y1, p.height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, p.width); ++x) {
            best = std::min(best, ChannelDistance(test::Rgb(p.At(x, y)), rgb));
        }
    }
    return best;
}

// A file of `size` bytes last written 2024-11-02 08:00 UTC.
inline fs::DirEntry File(const std::wstring& name, uint64_t size = 2048) {
    fs::DirEntry entry = test::File(name, size);
    entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
    const uint64_t time = 133749216000000000ull;
    entry.modified = {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
    return entry;
}

using test::Folder;

}  // namespace quorl::ui::item_pixels
