#pragma once

// The shell's context-menu entries for a selection as the operations manager hands them to a window:
// the shell host client's entries carried over field by field, and the extras of its answer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/menu_icon_pixels.h"

namespace quorl::ops {

struct ShellMenuItem {
    uint32_t commandId = 0;
    bool enabled = false;
    bool separatorFollows = false;
    bool submenuHeader = false;
    bool childOfHeader = false;
    std::wstring verb;
    std::wstring text;
    std::wstring handlerIdentity;
    std::wstring handlerName;
    // The high half of the entry's flags word.
    uint32_t flagsHigh = 0;
    // Empty when the entry has no icon.
    std::shared_ptr<const common::MenuIconPixels> icon;
};

struct ShellMenuAnswer {
    struct Entry {
        std::wstring text;
        // Bits 0 and 1 of the entry's flags.
        bool flag0 = false;
        bool flag1 = false;
        uint32_t value1 = 0;
        uint32_t value2 = 0;
    };
    std::vector<std::wstring> texts;
    std::vector<Entry> entries;
};

}  // namespace quorl::ops
