#pragma once

// The menu of the Details view's column header: which optional columns are shown. The choice is
// the settings' one column mask, shared by every window and pane.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "ui/popups/fluent_menu.h"

namespace quorl {

struct AppState;

// Commands of the menu: 33000 + a column's bit toggles that column, 33100 shows the default set.
inline constexpr uint32_t kColumnToggleBase = 33000;
inline constexpr uint32_t kResetColumnsId = 33100;
// Bits 2 to 6 of the mask are the optional columns; the default shows date modified, type and size.
inline constexpr uint32_t kOptionalColumnBits = 0x7C;
inline constexpr uint32_t kDefaultColumns = 0x1C;

// The entries for the mask: Name (always shown, cannot be hidden), each optional column in menu
// order with its check, a note on a shown column the pane has no room for (`fits` holds the bits
// of the columns laid out), then "Reset columns".
std::vector<ui::FluentMenuItem> ColumnHeaderMenuItems(uint32_t mask, uint32_t fits, bool search_location);

// The mask after the chosen command; anything but the menu's own commands changes nothing.
uint32_t ApplyColumnHeaderChoice(uint32_t mask, uint32_t id);

// Opens the menu at the anchor; a changed mask is saved, every window shows it, and an open rename
// box follows its row.
void ShowColumnHeaderMenu(AppState& state, POINT anchor, uint32_t fits, bool search_location);

}  // namespace quorl
