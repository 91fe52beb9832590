#pragma once

// The identity of a main window: a name and one of six colours that tell windows apart once two or
// more are open. It shows as the title bar's chip, the window text, the taskbar button's badge and
// the cards of the window lists; the chip's menu renames and recolours the window. UI thread only.

#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

#include "ui/popups/fluent_menu.h"
#include "ui/view_model/hit_result.h"

namespace quorl {

class AppState;

// The palette of window colours as 0xRRGGBB. The index is what a window stores and the menu shows
// them in this order.
inline constexpr std::array<uint32_t, 6> kWindowColors = {0x4CC2FF, 0xF5A65B, 0x7FD88F, 0xC9A3FF, 0xFF7FA3, 0xE6CC5C};
inline constexpr int32_t kWindowColorCount = 6;

inline bool IsWindowColorIndex(int32_t index) { return index >= 0 && index < kWindowColorCount; }

// The palette index used least often in `used` (entries outside 0..5 ignored); the lowest index on
// ties.
int32_t LeastUsedWindowColor(const std::vector<int32_t>& used);

// Gives the window the least used colour of `used` when it has none (and appends it), then, for a
// window with a handle, refreshes its window text and taskbar badge and repaints it.
void AssignWindowColor(AppState& window, std::vector<int32_t>& used);

// Colours every window that has none and refreshes the text, badge and drawing of every registered
// window (or of this one alone while it is not registered).
void RefreshWindowIdentities(AppState& state);

// Sets the taskbar button's badge for the window's colour while several windows are open, or clears
// it. Without a window handle nothing happens.
void UpdateTaskbarIdentityIcon(AppState& state);

// A round badge of `size` pixels: a disc in `color` (0xRRGGBB) inside a white ring, with soft edges
// in its alpha. Owned by the caller; null when the size is not positive or a step fails.
HICON CreateIdentityBadgeIcon(uint32_t color, int size);

// Destroys the window's badge icon and forgets it (WM_DESTROY).
void DestroyTaskbarIdentityIcon(AppState& state);

// The id of the registered message "TaskbarButtonCreated", registered once per process.
UINT TaskbarButtonCreatedMessage();

// The entries of the identity menu: the colour swatches (ids 10..15, `current` checked), "Use the
// automatic name" (id 1, enabled when the window has a name of its own) and "Window overview" (id 2).
std::vector<ui::FluentMenuItem> BuildWindowIdentityMenuItems(int32_t current, bool has_custom_name);

// The rename and recolour menu at a screen point. A typed name applies however the menu closes; a
// colour chosen while the shown name is untouched changes only the colour.
void ShowWindowIdentityMenu(AppState& state, POINT screen);

// A double click on the identity chip opens its menu there. True when the chip was hit and the
// window has a handle.
bool HandleIdentityChipDoubleClick(AppState& state, const ui::HitResult& hit, POINT client);

// A press on the identity chip: a drag from it moves the window like its caption. True when the chip
// was hit and the window has a handle.
bool HandleIdentityChipPress(AppState& state, const ui::HitResult& hit, POINT client);

}  // namespace quorl
