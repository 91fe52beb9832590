#include "app/commands/command_availability.h"

#include <initializer_list>

namespace quorl {

namespace {

struct CommandRow {
    CommandKind kind;
    // The operation behind the command is part of the program.
    bool runs;
    // Its menu command id, 0 for none.
    int32_t menu_id;
};

// One row per command; a command becomes available by its row alone.
constexpr CommandRow kCommandRows[] = {
    {CommandKind::Cut, true, 2},
    {CommandKind::Copy, true, 3},
    {CommandKind::Paste, true, 4},
    {CommandKind::Delete, true, 5},
    {CommandKind::NewFolder, true, 11},
    {CommandKind::NewFile, true, 12},
    {CommandKind::NewMenu, true, 0},
    {CommandKind::ToolbarActions, true, 0},
    {CommandKind::PaneViewMenu, true, 0},
    {CommandKind::QuickPreview, false, 0},
    {CommandKind::TypeToSelect, true, 0},
    {CommandKind::BatchRename, false, 173},
    {CommandKind::AdvancedSearch, false, 174},
    {CommandKind::TagItems, false, 0},
    {CommandKind::TagPicker, true, 63},
    {CommandKind::CreateTag, true, 0},
    {CommandKind::SearchChipMenu, true, 0},
    {CommandKind::SearchOptions, false, 0},
    {CommandKind::TrayTransfer, true, 0},
    {CommandKind::CommandPalette, true, 0},
    {CommandKind::ProjectFolders, true, 0},
    {CommandKind::FolderPicker, true, 0},
    {CommandKind::PinApp, true, 0},
    {CommandKind::DuplicateFinder, false, 0},
    {CommandKind::TextCompare, false, 0},
};

// The sheet's rows by their action text and the commands each stands for; a row shows while any of
// its commands can run.
struct ShortcutActionRow {
    int32_t action;
    std::initializer_list<CommandKind> commands;
};

const ShortcutActionRow kShortcutActionRows[] = {
    {1039, {CommandKind::QuickPreview}},
    {2043, {CommandKind::Cut, CommandKind::Copy, CommandKind::Paste}},
    {1320, {CommandKind::BatchRename}},
    {1099, {CommandKind::NewFolder}},
    {1220, {CommandKind::Delete}},
    {1332, {CommandKind::Delete}},
    {1369, {CommandKind::AdvancedSearch}},
    {2389, {CommandKind::CommandPalette}},
    {2390, {CommandKind::ProjectFolders}},
    {2392, {CommandKind::TagItems}},
};

// Menu ids whose routines are not part of the program yet. Each stays unavailable, so that menus
// draw it disabled and keys pass it on, until the work named beside it lands.
constexpr int32_t kWaitingMenuIds[] = {
    60,          // installing the index service
};

}  // namespace

bool CommandAvailable(CommandKind kind) {
    for (const CommandRow& row : kCommandRows) {
        if (row.kind == kind) return row.runs;
    }
    return true;
}

bool MenuCommandAvailable(int32_t id) {
    for (const int32_t waiting : kWaitingMenuIds) {
        if (waiting == id) return false;
    }
    for (const CommandRow& row : kCommandRows) {
        if (row.menu_id != 0 && row.menu_id == id) return row.runs;
    }
    return true;
}

std::vector<int32_t> UnavailableShortcutActions() {
    std::vector<int32_t> actions;
    for (const ShortcutActionRow& row : kShortcutActionRows) {
        bool any = false;
        for (const CommandKind kind : row.commands) any = any || CommandAvailable(kind);
        if (!any) actions.push_back(row.action);
    }
    return actions;
}

}  // namespace quorl
