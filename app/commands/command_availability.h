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
    // The toolbar's "…" button.
    ToolbarActions,
    PaneViewMenu,
    QuickPreview,
    TypeToSelect,
    BatchRename,
    AdvancedSearch,
    // Adding or removing a tag on items (the details pane's tag chips, Ctrl+Alt+Shift+digit), the
    // tag picker of the details pane's add-tag button, and a new tag from the sidebar.
    TagItems,
    TagPicker,
    CreateTag,
    // The menu of a search filter chip.
    SearchChipMenu,
    // The search box's options menu and the content index's management behind "Manage index".
    SearchOptions,
    // Copying or moving the tray's items into a folder: the tray's header button and its
    // destination buttons.
    TrayTransfer,
    // The omnibar's command list (Ctrl+Shift+K) and project folders (Ctrl+P).
    CommandPalette,
    ProjectFolders,
    // The folder picker: the search scope's choice of a folder.
    FolderPicker,
    // Choosing a program file to pin to the toolbar.
    PinApp,
    // The duplicate finder's page.
    DuplicateFinder,
    // The text compare window of two files (the staging tray's "Compare these two files").
    TextCompare,
};

bool CommandAvailable(CommandKind kind);

// Whether the menu command `id` can run: false for the ids of the commands above (2 cut, 3 copy,
// 4 paste, 5 delete, 11 new folder, 12 new file, 173 batch rename, 174 advanced search) while they
// cannot and for the further ids whose routines are not part of the program yet (the pinning,
// tag, drive, network and grouping commands among them), true for every other id.
bool MenuCommandAvailable(int32_t id);

// The string ids of the shortcut sheet's actions whose commands cannot run; the sheet leaves their
// rows out.
std::vector<int32_t> UnavailableShortcutActions();

}  // namespace quorl
