#pragma once

// The buttons of the toolbar as one frame shows them: command buttons (of the selection bar and
// the custom row) and the pinned application buttons.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/menu_icon_pixels.h"

namespace quorl::ui {

struct CommandEntry {
    std::wstring label;
    // One icon-font character.
    std::wstring glyph;
    int32_t command_id = 0;
    bool enabled = true;
    // The hover text: the label, with the shortcut in parentheses when the command has one.
    std::wstring tooltip;
    // Fixed English key names ("Ctrl+Shift+C"); empty when the command has no key.
    std::wstring shortcut;
};

struct ToolbarAppButton {
    std::wstring name;
    std::wstring path;
    // Shared read-only with the code that resolved the application; null when it has no icon.
    std::shared_ptr<const common::MenuIconPixels> icon;
    // For the dragged or selected files: 0 nothing to judge, 1 opens all, 2 opens some, 3 opens none.
    int32_t open_verdict = 0;
};

}  // namespace quorl::ui
