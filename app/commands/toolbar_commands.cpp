/*
 * Builds the toolbar's pinned command buttons from the pin bits in the settings and tests the
 * clipboard for files. Each pinned row of the command table becomes a button whose enabled state
 * is worked out anew from the active pane, the undo state and the terminal folder. Nothing is kept
 * between calls except two clipboard format ids.
 */
#include "app/commands/toolbar_commands.h"

#include <windows.h>

#include "app/commands/command_availability.h"
#include "app/commands/path_commands.h"
#include "app/commands/selection_commands.h"
#include "app/window/app_state.h"
#include "core/ui_language.h"

namespace quorl {

namespace {

// Whether the pinned command of a row can run for the active pane now.
bool OptionalCommandEnabled(const AppState& state, const app::Tab& pane, int32_t command_id) {
    if (!MenuCommandAvailable(command_id)) return false;
    switch (command_id) {
        case 12: return IsPlainFolderTab(&pane);
        // An empty selection still leaves the pane's own path to copy, so the command stays
        // enabled wherever that path is not empty.
        case 9: return pane.SelectedCount() > 0 || !pane.path.empty();
        case 8: return !TerminalTargetFolder(state).empty();
        case 7: return pane.SelectedCount() > 0;
        case 10: return state.ops.CanUndo();
        default: return false;
    }
}

}  // namespace

std::vector<ui::CommandEntry> ToolbarOptionalButtons(const AppState& state) {
    std::vector<ui::CommandEntry> buttons;
    // The mask drops bits without a table row: with five rows it is 31, so a stored 33 counts as
    // 1.
    const uint32_t pins = state.settings.toolbar_pins & kToolbarPinsMask;
    const app::Tab* pane = state.activePane;
    if (pins == 0 || pane == nullptr) return buttons;
    for (uint32_t bit = 0; bit < kToolbarOptionalCount; ++bit) {
        if ((pins & (1u << bit)) == 0) continue;
        const ToolbarOptionalCommand& row = kToolbarOptionalCommands[bit];
        ui::CommandEntry button;
        button.command_id = row.command_id;
        button.glyph = row.glyph;
        button.label = ui::LocalizedString(row.label_id);
        button.shortcut = row.shortcut;
        button.tooltip = button.shortcut.empty() ? button.label : button.label + L" (" + button.shortcut + L")";
        button.enabled = OptionalCommandEnabled(state, *pane, row.command_id);
        buttons.push_back(std::move(button));
    }
    return buttons;
}

bool ClipboardHasFiles() {
    // Registered once: the frame asks on every build.
    static const UINT id_list = RegisterClipboardFormatW(L"Shell IDList Array");
    static const UINT descriptor = RegisterClipboardFormatW(L"FileGroupDescriptorW");
    if (IsClipboardFormatAvailable(CF_HDROP)) return true;
    for (const UINT format : {id_list, descriptor}) {
        // Registration returns 0 when it fails, and such an id is skipped.
        if (format != 0 && IsClipboardFormatAvailable(format)) return true;
    }
    return false;
}

}  // namespace quorl
