#pragma once

// The buttons of the toolbar as one frame shows them: command buttons (of the selection bar and
// the custom row) and the pinned application buttons.

#include <string>

namespace quorl::ui {

struct CommandEntry {
    std::wstring label;
};

struct ToolbarAppButton {
    std::wstring name;
    std::wstring path;
};

}  // namespace quorl::ui
