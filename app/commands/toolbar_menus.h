#pragma once

// The toolbar's own menus: the drop-down of its More element, which holds what the toolbar has no
// room for and the commands around it, and the "Customize toolbar…" command (197) with the choices
// it applies. UI thread only.

#include <vector>

#include "ui/popups/fluent_menu.h"
#include "ui/renderer/toolbar_layout.h"
#include "ui/view_model/toolbar_entries.h"

namespace quorl {

class AppState;

// The More drop-down's entries for a toolbar laid out as `layout`: in the compact state (no
// file-action buttons drawn) Cut, Copy, Paste, Rename and Delete first; the pinned optional buttons
// (`optional`) and then the pinned applications (`apps`) that got no room (item 13 and later, or an
// empty rectangle); a separator; in the compact state the split layouts, the details pane and the
// column view; then Select all, Open in terminal, Properties, "Customize toolbar…" and Keyboard
// shortcuts. Entries whose commands cannot run are disabled.
std::vector<ui::FluentMenuItem> ToolbarActionsMenuItems(AppState& state, const ui::ToolbarLayout& layout,
                                                        const std::vector<ui::CommandEntry>& optional,
                                                        const std::vector<ui::ToolbarAppButton>& apps);

// Lays the toolbar out for the window's width, shows the drop-down under the More element and runs
// the chosen entry: pinned applications through their handler, everything else through the command
// dispatcher. Nothing without an active pane or when the window's menu cannot be made.
void ShowToolbarActionsMenu(AppState& state);

}  // namespace quorl
