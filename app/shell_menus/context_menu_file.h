#pragma once

// "context_menu.json" in the per-user data folder: reading it into the context-menu configuration
// (upgrading files of version 1 and writing them back at once), and writing the configuration out
// in its fixed layout. A text that is not one JSON object is refused whole, and the file is then
// never overwritten in that run. UI thread only, like the configuration.

#include <string>

#include "app/shell_menus/context_menu_config.h"

namespace quorl::app {

// Fills the configuration from "<data folder>\context_menu.json". True when the file was read, and
// also when there is none (the configuration then keeps what it held). False when the data folder
// is unknown or the file cannot be read or parsed: the configuration is left as it was and
// loadFailed blocks every later save. A file of an older version is written back upgraded.
bool LoadContextMenuConfig(ContextMenuConfig& config);
// The same with an explicit data folder (empty means unknown).
bool LoadContextMenuConfig(ContextMenuConfig& config, const std::wstring& data_folder);

// Replaces "<data folder>\context_menu.json" atomically with the configuration's text. True when
// written and when the configuration does not persist; false while loadFailed is set, without a
// data folder, or when the write failed.
bool SaveContextMenuConfig(const ContextMenuConfig& config);
bool SaveContextMenuConfig(const ContextMenuConfig& config, const std::wstring& data_folder);

// Reads the text of the file into the configuration. False, with nothing changed, when the text is
// not exactly one well-formed JSON object with only blanks around it; inside the object every
// section is read tolerantly, wrong shapes taking their defaults. Sets migrated when the text was
// of a version below 2 and has been upgraded.
bool ParseContextMenuConfig(ContextMenuConfig& config, const std::wstring& text);

// The file's text for the configuration, version 2, in its fixed member order and layout.
std::wstring SerializeContextMenuConfig(const ContextMenuConfig& config);

}  // namespace quorl::app
