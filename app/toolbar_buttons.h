#pragma once

// What the toolbar offers besides its fixed buttons: the pinned applications, the pinned commands,
// the commands for the selected rows, and how wide the search box may grow for the next frame.

#include <vector>

#include "ui/toolbar_entries.h"

namespace quorl {

class AppState;

// The pinned applications, each with its icon and whether it opens the dragged or selected files.
// No application can be pinned yet, so the toolbar has none.
std::vector<ui::ToolbarAppButton> BuildToolbarAppButtons(const AppState& state);
// One entry per command pinned to the toolbar; none without an active tab. No command can be pinned
// yet.
std::vector<ui::CommandEntry> BuildPinnedToolbarCommands(const AppState& state);
// The commands offered for the active pane's selected rows; none without a selection. The selection
// bar has no commands of its own yet: it shows the count, More and Clear selection.
std::vector<ui::CommandEntry> BuildSelectionCommands(const AppState& state);

// The renderer's wide search width before the view model is built: 520 DIP while the omnibar is
// edited, 360 DIP while the active tab shows a search, else 0.
void UpdateToolbarSearchWidth(AppState& state);

}  // namespace quorl
