#pragma once

// The two hand cursors of picture panning, open and closed, which the program draws itself: the
// system has no grabbing hand. Both are built on first use and live until the process ends.

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>

namespace quorl::ui {

// The hot spot of both hands: the middle of the palm.
inline constexpr int kHandCursorHotX = 13;
inline constexpr int kHandCursorHotY = 16;
inline constexpr int kHandCursorSize = 32;

// The monochrome image of a hand cursor as CreateIconIndirect takes it: the 32 x 32 AND mask
// (128 bytes) followed by the XOR mask (128 bytes), rows top down, four bytes a row, the leftmost
// pixel in the highest bit. A white hand with a black outline: inside the hand AND is 0 and XOR 1,
// on its outline both are 0, around it AND is 1 and XOR 0. The closed hand carries three black
// finger lines. Empty when GDI could not make a bitmap or the memory DC.
std::optional<std::array<uint8_t, 256>> HandCursorMasks(bool grabbing);

// The closed hand for true, the open hand for false; IDC_SIZEALL when that hand could not be built.
// Safe from any thread.
HCURSOR DragCursor(bool grabbing);

}  // namespace quorl::ui
