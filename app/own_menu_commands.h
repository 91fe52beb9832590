#pragma once

// The program's own context-menu commands: their configuration keys, their labels and the default
// order of the commands that the user can reorder in each menu kind (0 the item menu, 1 the folder
// background menu, 2 the row buttons).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::app {

inline constexpr uint8_t kOwnMenuCommandCount = 22;

// The configuration key of command 0 to 21 ("open_new_tab" ...); empty for any other number.
std::wstring_view OwnMenuItemKey(uint32_t command);

// The command's label in the UI language; empty for a number above 21.
std::wstring OwnMenuItemLabel(uint32_t command);

// The command numbers of the kind's reorderable slots in their default order; empty for a kind
// above 2.
std::vector<uint8_t> ReorderableMenuSlots(uint32_t kind);

// The complete order of the kind from a saved one: the saved commands of the kind's default order
// once each and in saved order, then every default command still missing, placed right after the
// nearest command before it in the default order that is already there (at the front when none
// is). Always a permutation of the default order.
std::vector<uint8_t> NormalizeMenuOrder(uint32_t kind, const std::vector<uint8_t>& saved);

}  // namespace quorl::app
