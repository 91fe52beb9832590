#pragma once

// What the user's own-menu configuration does to a built menu: which own command an entry counts
// as, the entries moved into the saved order, and the hidden commands taken out, the separators
// staying where the menu's groups are.

#include <cstdint>
#include <vector>

#include "ui/popups/fluent_menu.h"
#include "ui/view_model/own_menu_commands.h"

namespace quorl::app {

struct ContextMenuConfig;

// The own command of a built entry: by its command id when that is not 0; an entry without an id
// that opens a non-empty submenu is View, Sort by or Group by by its glyph (U+E8A9, U+E8CB,
// U+F168). kNoOwnMenuCommand for anything else, so an entry that only looks like View is never
// moved or hidden.
uint8_t OwnCommandOfItem(const ui::FluentMenuItem& item);

// Moves the entries of the own commands into `order`. An own command of the order starts a block
// that also takes the directly following entries of the same command (pin and unpin, the three
// selection entries); blocks change places by their rank in the order, every other entry keeps its
// place, and each place keeps the separator its last entry had.
void ReorderMenuItems(std::vector<ui::FluentMenuItem>& items, const std::vector<uint8_t>& order);

// Applies the configuration to a built menu of the kind (kOwnMenuItem, kOwnMenuBackground,
// kOwnMenuRowButtons; any kind above takes only the hidden commands): entries reordered when the
// kind's saved order is not its default, then the hidden commands dropped, a dropped entry's
// separator going to the entry kept before it, and no separator left at the end when the last
// entry was dropped.
void ApplyOwnMenuConfig(std::vector<ui::FluentMenuItem>& items, const ContextMenuConfig& config, uint32_t kind);

}  // namespace quorl::app
