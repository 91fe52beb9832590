// The box of the visible pixels of an icon, by which icons with transparent margins are placed.

#include "ui/graphics/opaque_bounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::ui {
namespace {

// A BGRA image of the given size and stride (0: width * 4), transparent, with the listed pixels given
// the alpha value.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    std::vector<uint8_t> bytes;
};

struct Pixel {
    uint32_t x;
    uint32_t y;
    uint8_t alpha;
};

Image MakeImage(uint32_t width, uint32_t height, uint32_t stride, const std::vector<Pixel>& visible) {
    Image image{width, height, stride, {}};
    const uint32_t pitch = stride == 0 ? width * 4 : stride;
    image.bytes.assign(static_cast<size_t>(pitch) * height, 0);
    for (const Pixel& p : visible) {
        uint8_t* pixel = image.bytes.data() + static_cast<size_t>(pitch) * p.y + static_cast<size_t>(p.x) * 4;
        // Colour bytes are set everywhere a test marks a pixel, so only the alpha byte can decide.
        pixel[0] = pixel[1] = pixel[2] = 0xFF;
        pixel[3] = p.alpha;
    }
    return image;
}

struct Case {
    const char* name;
    Image image;
    size_t truncateTo;  // SIZE_MAX: the buffer as made
    D2D1_RECT_F expected;
};

constexpr D2D1_RECT_F kWhole{0.0f, 0.0f, 1.0f, 1.0f};

TEST(OpaqueBoundsTest, FindsTheBoxOfTheVisiblePixelsOrTheWholeImage) {
    const std::vector<Case> cases = {
        {"empty width", MakeImage(0, 4, 0, {}), SIZE_MAX, kWhole},
        {"empty height", MakeImage(4, 0, 0, {}), SIZE_MAX, kWhole},
        {"no buffer", MakeImage(4, 4, 0, {{1, 1, 255}}), 0, kWhole},
        {"buffer one byte short", MakeImage(4, 4, 0, {{1, 1, 255}}), 4 * 4 * 4 - 1, kWhole},
        {"stride below a row", MakeImage(4, 4, 12, {{1, 1, 255}}), SIZE_MAX, kWhole},
        // Rows of 32 bytes: 4 * 4 * 4 bytes would hold the pixels packed, not at this stride.
        {"buffer short for the stride", MakeImage(4, 4, 32, {{1, 1, 255}}), 4 * 4 * 4 + 8, kWhole},
        {"fully transparent", MakeImage(8, 8, 0, {}), SIZE_MAX, kWhole},
        {"colour without alpha is invisible", [] {
             Image image = MakeImage(8, 8, 0, {});
             image.bytes[(3 * 8 + 3) * 4 + 0] = 0xFF;  // blue only, alpha 0
             return image;
         }(),
         SIZE_MAX, kWhole},
        {"one pixel", MakeImage(8, 4, 0, {{2, 1, 1}}), SIZE_MAX, {2.0f / 8, 1.0f / 4, 3.0f / 8, 2.0f / 4}},
        {"a known box", MakeImage(16, 16, 0, {{3, 2, 255}, {12, 5, 40}, {7, 13, 128}}), SIZE_MAX,
         {3.0f / 16, 2.0f / 16, 13.0f / 16, 14.0f / 16}},
        {"corners fill the image", MakeImage(5, 3, 0, {{0, 0, 9}, {4, 2, 9}}), SIZE_MAX, kWhole},
        // Padding bytes at the end of each row are not pixels, even when they are not zero.
        {"padded stride", [] {
             Image image = MakeImage(4, 4, 24, {{1, 2, 200}});
             for (uint32_t y = 0; y < 4; ++y) image.bytes[y * 24 + 16 + 3] = 0xFF;
             return image;
         }(),
         SIZE_MAX, {1.0f / 4, 2.0f / 4, 2.0f / 4, 3.0f / 4}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.image.bytes;
        if (c.truncateTo != SIZE_MAX) bytes.resize(c.truncateTo);
        const D2D1_RECT_F box = OpaqueBounds(bytes, c.image.width, c.image.height, c.image.stride);
        EXPECT_FLOAT_EQ(box.left, c.expected.left) << c.name;
        EXPECT_FLOAT_EQ(box.top, c.expected.top) << c.name;
        EXPECT_FLOAT_EQ(box.right, c.expected.right) << c.name;
        EXPECT_FLOAT_EQ(box.bottom, c.expected.bottom) << c.name;
    }
}

TEST(OpaqueBoundsTest, SizesThatWouldWrapIn32BitsAreRefused) {
    // 0x40000000 * 4 wraps to 0 in 32 bits; a small buffer must not pass for an image that large. Only
    // its first pixel is visible, so a box measured over it would be a sliver, not the whole image.
    std::vector<uint8_t> bytes(64, 0);
    bytes[3] = 0xFF;
    const D2D1_RECT_F wide = OpaqueBounds(bytes, 0x40000000u, 1, 0);
    EXPECT_FLOAT_EQ(wide.left, 0.0f);
    EXPECT_FLOAT_EQ(wide.right, 1.0f);
    const D2D1_RECT_F tall = OpaqueBounds(bytes, 1, 0x40000000u, 4);
    EXPECT_FLOAT_EQ(tall.top, 0.0f);
    EXPECT_FLOAT_EQ(tall.bottom, 1.0f);
}

}  // namespace
}  // namespace quorl::ui
