#pragma once

// What the window overview and the window switcher show alike for each window: its tab count and
// the colour of a window that has none of its own.

#include <windows.h>

#include <cstdint>

namespace quorl {

inline constexpr int32_t kTextTabsCount = 2607;
inline constexpr int32_t kTextOneTab = 2608;
inline constexpr uint32_t kNoWindowColour = 0x94A3B8;

// Whether the key is held now, as the messages seen so far left the keyboard.
inline bool IsKeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace quorl
