#pragma once

// The buttons the toolbar offers besides its fixed ones and the selection bar: the optional command
// buttons the user pinned ("toolbar_pins") and the pinned application buttons.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/popups/window_ops/toolbar_apps.h"
#include "ui/view_model/toolbar_entries.h"

namespace quorl {

class AppState;

// The commands that can be pinned to the toolbar; bit n of "toolbar_pins" pins row n.
struct ToolbarOptionalCommand {
    int32_t command_id;
    int32_t label_id;
    const wchar_t* glyph;
    // Empty when the command has no key.
    const wchar_t* shortcut;
};
inline constexpr ToolbarOptionalCommand kToolbarOptionalCommands[] = {
    {12, 1226, L"\uE8A5", L""},            // New text document
    {9, 1117, L"\uE71B", L"Ctrl+Shift+C"},  // Copy path
    {8, 1276, L"\uE756", L""},             // Open in terminal
    {7, 1221, L"\uE946", L"Alt+Enter"},     // Properties
    {10, 1216, L"\uE7A7", L"Ctrl+Z"},       // Undo
};
inline constexpr uint32_t kToolbarOptionalCount = 5;
inline constexpr uint32_t kToolbarPinsMask = (1u << kToolbarOptionalCount) - 1;

// One button per pinned row, in table order: its command, glyph, label, tooltip (the label with
// " (" shortcut ")" when it has one), shortcut and whether the command can run now. Empty when
// nothing is pinned or the window has no active pane. The toolbar places these first among its
// pinned items, before the pinned applications.
std::vector<ui::CommandEntry> ToolbarOptionalButtons(const AppState& state);

// True when the clipboard holds files: CF_HDROP, "Shell IDList Array" or "FileGroupDescriptorW".
bool ClipboardHasFiles();

}  // namespace quorl
