/*
 * Paints an open and a closed hand with GDI and turns each into a monochrome cursor.
 * HandCursorMasks draws the same outline twice, once per mask, into one 256-byte array, and
 * BuildHandCursor makes a bitmap from it for the system to build the cursor. DragCursor keeps both
 * results in a static, so they are built on its first call only; a hand that failed then is not
 * tried again, and a system cursor stands in for it.
 */
#include "app/window/drag_cursor.h"

#include <cstring>
#include <span>

#include "common/unique_handle.h"

namespace quorl::ui {

namespace {

using common::UniqueBitmap;

using common::UniqueMemoryDc;

// Corners in pixels of the 32 x 32 square, y downward. Polygon joins the last point to the first,
// so the start is not repeated.
constexpr POINT kOpenHand[] = {{9, 27},  {5, 20},  {2, 16},  {2, 13},  {4, 12},  {8, 16},  {7, 7},   {8, 5},
                               {10, 5},  {12, 14}, {12, 3},  {14, 2},  {16, 3},  {16, 13}, {18, 5},  {20, 5},
                               {21, 7},  {20, 15}, {23, 10}, {25, 10}, {26, 12}, {23, 23}, {20, 27}};
constexpr POINT kClosedHand[] = {{9, 27},  {6, 23},  {3, 18},  {3, 15},  {5, 14},  {8, 17},  {7, 11},
                                 {8, 9},   {11, 9},  {12, 11}, {12, 8},  {15, 7},  {17, 9},  {20, 8},
                                 {22, 10}, {24, 10}, {26, 12}, {25, 22}, {21, 27}};
// The gaps between the closed hand's fingers, from point to point.
constexpr POINT kClosedHandLines[][2] = {{{12, 12}, {12, 17}}, {{17, 11}, {17, 16}}, {{21, 12}, {21, 17}}};

constexpr int kMaskBytes = kHandCursorSize * kHandCursorSize / 8;

// Draws one mask into the bitmap: the background, then the hand filled with `fill` inside the
// black outline, then (for the XOR mask of the closed hand) the finger lines.
bool DrawMask(HDC dc, HBITMAP bitmap, std::span<const POINT> hand, bool white_background, bool white_hand,
              bool finger_lines, uint8_t* out) {
    const HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    if (old_bitmap == nullptr) return false;
    PatBlt(dc, 0, 0, kHandCursorSize, kHandCursorSize, white_background ? WHITENESS : BLACKNESS);
    const HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    const HGDIOBJ old_brush = SelectObject(dc, GetStockObject(white_hand ? WHITE_BRUSH : BLACK_BRUSH));
    Polygon(dc, hand.data(), static_cast<int>(hand.size()));
    if (finger_lines) {
        for (const auto& line : kClosedHandLines) {
            MoveToEx(dc, line[0].x, line[0].y, nullptr);
            // LineTo leaves out its end point: from (12, 12) to (12, 17) it colours rows 12 to 16.
            LineTo(dc, line[1].x, line[1].y);
        }
    }
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    // The caller deletes the bitmaps before the DC, and GDI cannot delete a bitmap that is still
    // selected.
    SelectObject(dc, old_bitmap);
    GdiFlush();
    return GetBitmapBits(bitmap, kMaskBytes, out) == kMaskBytes;
}

HCURSOR BuildHandCursor(bool grabbing) {
    const std::optional<std::array<uint8_t, 256>> masks = HandCursorMasks(grabbing);
    if (!masks) return nullptr;
    // Without a colour bitmap, CreateIconIndirect expects both masks in one bitmap of double
    // height, AND above XOR.
    const UniqueBitmap stacked(CreateBitmap(kHandCursorSize, kHandCursorSize * 2, 1, 1, masks->data()));
    if (!stacked) return nullptr;
    ICONINFO info{};
    info.fIcon = FALSE;
    info.xHotspot = kHandCursorHotX;
    info.yHotspot = kHandCursorHotY;
    info.hbmMask = stacked.Get();
    info.hbmColor = nullptr;
    // The system copies the bitmap, so `stacked` may be freed on return.
    return CreateIconIndirect(&info);
}

// The process's two hands, built once; destroyed when the process ends.
struct HandCursors {
    common::UniqueIcon open{BuildHandCursor(false)};
    common::UniqueIcon closed{BuildHandCursor(true)};
};

}  // namespace

std::optional<std::array<uint8_t, 256>> HandCursorMasks(bool grabbing) {
    const UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    const UniqueBitmap and_bitmap(CreateBitmap(kHandCursorSize, kHandCursorSize, 1, 1, nullptr));
    const UniqueBitmap xor_bitmap(CreateBitmap(kHandCursorSize, kHandCursorSize, 1, 1, nullptr));
    if (!dc || !and_bitmap || !xor_bitmap) return std::nullopt;
    const std::span<const POINT> hand = grabbing ? std::span<const POINT>(kClosedHand) : std::span<const POINT>(kOpenHand);
    std::array<uint8_t, 256> masks{};
    if (!DrawMask(dc.Get(), and_bitmap.Get(), hand, true, false, false, masks.data())) return std::nullopt;
    // The finger lines go into this mask only: the AND mask is already 0 there, so a 0 here shows
    // black.
    if (!DrawMask(dc.Get(), xor_bitmap.Get(), hand, false, true, grabbing, masks.data() + kMaskBytes)) {
        return std::nullopt;
    }
    return masks;
}

HCURSOR DragCursor(bool grabbing) {
    // A function-local static is built once even when two threads ask at the same time.
    static const HandCursors cursors;
    // The static owns both hands, so a caller must not destroy the cursor it gets.
    const HCURSOR cursor = grabbing ? cursors.closed.Get() : cursors.open.Get();
    return cursor != nullptr ? cursor : LoadCursorW(nullptr, IDC_SIZEALL);
}

}  // namespace quorl::ui
