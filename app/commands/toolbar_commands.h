#pragma once

// The buttons the toolbar offers besides its fixed ones and the selection bar: the custom command
// row and the pinned application buttons.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/popups/window_ops/toolbar_apps.h"
#include "ui/view_model/toolbar_entries.h"

namespace quorl {

class AppState;

// The custom command buttons the user pinned ("toolbar_pins"). No pinnable command exists yet, so
// the row is empty whatever the setting holds.
std::vector<ui::CommandEntry> BuildToolbarCommands(const AppState& state);

// True when the clipboard holds files: CF_HDROP, "Shell IDList Array" or "FileGroupDescriptorW".
bool ClipboardHasFiles();

}  // namespace quorl
