#pragma once

// Which of the window's commands can run. The menus, the toolbar, the keys and the shortcut sheet
// name some commands whose operations are not part of the program yet (the file operations, the
// New and toolbar menus, the quick preview, type-to-select). Every one of those places asks here, so
// that such a command is drawn disabled or left out everywhere alike, and a key for it is passed on
// rather than taken without effect.

#include <cstdint>
#include <vector>

namespace quorl {

enum class CommandKind : int32_t {
    Cut,
    Copy,
    Paste,
    Delete,
    NewFolder,
    NewFile,
    // The drop-down part of the toolbar's New button.
    NewMenu,
    // The toolbar's "…" button and the "…" of a pane's header.
    ToolbarActions,
    PaneViewMenu,
    QuickPreview,
    TypeToSelect,
    BatchRename,
    AdvancedSearch,
};

bool CommandAvailable(CommandKind kind);

// Whether the menu command `id` can run: false for the ids of the commands above (2 cut, 3 copy,
// 4 paste, 5 delete, 11 new folder, 12 new file, 173 batch rename, 174 advanced search) while they
// cannot, true for every other id.
bool MenuCommandAvailable(int32_t id);

// The string ids of the shortcut sheet's actions whose commands cannot run; the sheet leaves their
// rows out.
std::vector<int32_t> UnavailableShortcutActions();

}  // namespace quorl
