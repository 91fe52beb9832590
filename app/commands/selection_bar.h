#pragma once

// The selection bar that the toolbar shows while rows are selected: up to six command buttons
// picked from the item menu's own entries, then "More" (the item menu at the button) and a button
// that clears the selection; and the clicks on it and on the row of pinned toolbar buttons. UI
// thread only.

#include <cstdint>
#include <vector>

#include "ui/popups/fluent_menu.h"
#include "ui/view_model/toolbar_entries.h"

namespace quorl {

class AppState;

// One command button of the bar: its command id, icon glyph and label; always enabled.
using SelectionBarButton = ui::CommandEntry;

// The most command buttons the bar shows.
inline constexpr size_t kSelectionBarCommandLimit = 6;
// The slots after the command buttons.
inline constexpr int32_t kSelectionBarMore = 6;
inline constexpr int32_t kSelectionBarClose = 7;

// The place of a command in the bar's fixed order; 21 for a command that has none.
int32_t SelectionBarRank(int32_t id);

// The bar's buttons from menu entries: each enabled entry with an id, an icon glyph and neither a
// submenu nor a row of buttons, whose command is an own menu command other than the select and
// undo ones or one of the commands made for a selection (14, 173, 175, 183, 3900-3904, 3910,
// 3911), and that is not pinned to the toolbar (`toolbar_pins` bits 0 to 4 pin New text document,
// Copy path, Open terminal here, Properties and Undo); labelled without a
// trailing "..." or "…" and with " (shortcut)" when the entry has one; in the order of the table
// (entries of equal place keep theirs), at most six.
std::vector<SelectionBarButton> SelectionBarButtonsFromEntries(const std::vector<ui::FluentMenuItem>& entries,
                                                               uint32_t toolbar_pins);

// The buttons for the active pane's selection, from the item menu's own entries; empty without an
// active pane or selected rows. While the selection, the pane's listing, the own-command settings,
// "toolbar_pins" and the language stay as they were, the last list is returned without building the
// menu again, as the toolbar asks for it on every frame.
std::vector<SelectionBarButton> BuildSelectionCommands(const AppState& state);

// Runs slot `index` of the bar: 0-5 the command buttons, 6 "More" (the item menu, opened at the
// left-bottom corner of the More button), 7 clears the selection. Nothing without selected rows
// or for an index that names no button.
void RunSelectionBarButton(AppState& state, int32_t index);

// A click on button `index` of the selection bar, or of the row of pinned toolbar buttons
// (`pinned_row`): there the command buttons run their command when enabled and the buttons after
// them open the selection with the pinned application.
void HandleSelectionBarClick(AppState& state, bool pinned_row, int32_t index);

}  // namespace quorl
