// The program's own hand cursors: their masks pixel by pixel and the cursors made from them.

#include "app/window/drag_cursor.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "common/unique_handle.h"

namespace quorl::ui {
namespace {

using Masks = std::array<uint8_t, 256>;

// The bit of pixel (x, y) in the AND mask (`xor_mask` false) or the XOR mask.
bool Bit(const Masks& masks, bool xor_mask, int x, int y) {
    // A row of 32 one-bit pixels takes 4 bytes, so each mask fills 128 of the 256 bytes, the AND
    // mask first. Pixel (14, 22) of the XOR mask is in byte 128 + 88 + 1 = 217.
    const uint8_t byte = masks[(xor_mask ? 128 : 0) + y * 4 + x / 8];
    // The leftmost pixel of a byte is its highest bit: x = 14 gives 0x80 >> 6 = 0x02.
    return (byte & (0x80 >> (x % 8))) != 0;
}

enum class Pixel { Transparent, White, Black, Inverted };

// Windows ANDs the screen with the first mask, then XORs the second: a set AND bit keeps the
// screen pixel, which a set XOR bit then inverts; a clear AND bit leaves the XOR bit alone to give
// white or black.
Pixel PixelAt(const Masks& masks, int x, int y) {
    const bool and_bit = Bit(masks, false, x, y);
    const bool xor_bit = Bit(masks, true, x, y);
    if (and_bit) return xor_bit ? Pixel::Inverted : Pixel::Transparent;
    return xor_bit ? Pixel::White : Pixel::Black;
}

TEST(DragCursorTest, BothHandsAreWhiteInsideABlackOutlineOnATransparentGround) {
    for (const bool grabbing : {false, true}) {
        const auto masks = HandCursorMasks(grabbing);
        ASSERT_TRUE(masks.has_value()) << grabbing;
        int white = 0;
        int black = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const Pixel pixel = PixelAt(*masks, x, y);
                EXPECT_NE(pixel, Pixel::Inverted) << grabbing << " at " << x << "," << y;
                white += pixel == Pixel::White;
                black += pixel == Pixel::Black;
            }
        }
        EXPECT_GT(white, 150) << grabbing;
        EXPECT_GT(black, 50) << grabbing;
        // These points hold for both hands, so they must avoid the pixels where the two shapes
        // differ.
        const struct {
            int x, y;
            Pixel pixel;
        } points[] = {
            {0, 0, Pixel::Transparent},   {31, 31, Pixel::Transparent}, {0, 31, Pixel::Transparent},
            {31, 0, Pixel::Transparent},  {14, 22, Pixel::White},       {9, 27, Pixel::Black},
            {28, 16, Pixel::Transparent},
        };
        for (const auto& point : points) {
            EXPECT_EQ(PixelAt(*masks, point.x, point.y), point.pixel) << grabbing << " at " << point.x << "," << point.y;
        }
    }
    // The open hand's fingers reach up to row 2; the closed hand's top is at row 7.
    const auto open = HandCursorMasks(false);
    const auto closed = HandCursorMasks(true);
    ASSERT_TRUE(open && closed);
    // Row 4 lies between the two tops, so this one pixel tells the hands apart.
    EXPECT_EQ(PixelAt(*open, 14, 4), Pixel::White);
    EXPECT_EQ(PixelAt(*closed, 14, 4), Pixel::Transparent);
}

TEST(DragCursorTest, TheClosedHandCarriesThreeBlackFingerLines) {
    const auto masks = HandCursorMasks(true);
    ASSERT_TRUE(masks.has_value());
    const struct {
        int x, y0, y1;
    } lines[] = {{12, 12, 16}, {17, 11, 15}, {21, 12, 16}};
    for (const auto& line : lines) {
        for (int y = line.y0; y <= line.y1; ++y) {
            EXPECT_EQ(PixelAt(*masks, line.x, y), Pixel::Black) << line.x << "," << y;
        }
        // Beside the line the hand is white.
        EXPECT_EQ(PixelAt(*masks, line.x + 1, line.y0 + 2), Pixel::White) << line.x;
    }
    // The open hand has no such line.
    const auto open = HandCursorMasks(false);
    ASSERT_TRUE(open.has_value());
    // This pixel is on the closed hand's second line, x 17 from y 11 to 15.
    EXPECT_EQ(PixelAt(*open, 17, 14), Pixel::White);
}

TEST(DragCursorTest, TheCursorsAreMonochromeWithTheirHotSpotAndStayTheSame) {
    for (const bool grabbing : {false, true}) {
        // The handle is not destroyed here, because later calls return the same one.
        const HCURSOR cursor = DragCursor(grabbing);
        ASSERT_NE(cursor, nullptr);
        EXPECT_NE(cursor, LoadCursorW(nullptr, IDC_SIZEALL)) << "built, not the fallback";
        EXPECT_EQ(DragCursor(grabbing), cursor) << "built once";
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(cursor, &info));
        // GetIconInfo makes new bitmaps that the caller must delete. The handles take them before
        // the checks, so that a failed assertion does not leak them.
        const common::UniqueHandle<common::GdiObjectTraits<HBITMAP>> mask(info.hbmMask);
        const common::UniqueHandle<common::GdiObjectTraits<HBITMAP>> colour(info.hbmColor);
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ(info.xHotspot, 13u);
        EXPECT_EQ(info.yHotspot, 16u);
        EXPECT_EQ(info.hbmColor, nullptr) << "a monochrome cursor has no colour bitmap";
        BITMAP bitmap{};
        ASSERT_EQ(GetObjectW(info.hbmMask, sizeof(bitmap), &bitmap), static_cast<int>(sizeof(bitmap)));
        EXPECT_EQ(bitmap.bmWidth, 32);
        EXPECT_EQ(bitmap.bmHeight, 64) << "the AND rows above the XOR rows";
        std::array<uint8_t, 256> bits{};
        // 64 rows of 4 bytes make 256, with no padding, so the bits compare directly with the
        // masks.
        ASSERT_EQ(GetBitmapBits(info.hbmMask, 256, bits.data()), 256);
        EXPECT_EQ(bits, *HandCursorMasks(grabbing));
    }
    EXPECT_NE(DragCursor(true), DragCursor(false));
}

}  // namespace
}  // namespace quorl::ui
