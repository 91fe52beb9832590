#pragma once

// What one item or background menu did between its opening and its close, kept by the window's
// shell menu session from the opening until the timing log takes it out.

#include <cstdint>
#include <string>

namespace quorl {

struct CtxMenuOpenRecord {
    // The context-menu key of the selection (".txt", ":folder", ":bg", ...).
    std::wstring key;
    bool background = false;
    // Milliseconds from the input message that opened the menu to its opening.
    uint32_t inputToOpen = 0;
    // Entries shown when the menu opened.
    uint32_t rowsOpen = 0;
    // A cached layout stood in for the shell's answer at the opening.
    bool seeded = false;
    // The shell host's live answer was already in at the opening.
    bool liveAtOpen = false;
    // Milliseconds from the opening to the live answer; -1 while it has not come with the menu open.
    int32_t liveAfterOpen = -1;
    // In-place updates of the open menu's entries, and those that changed the entry count.
    uint32_t refreshes = 0;
    uint32_t grew = 0;
    // "<ms since the opening>:<entry count>" per update, space-separated, for the first 24 updates.
    std::string trace;
    bool mayGrow = false;
    uint32_t late = 0;
    uint32_t greyed = 0;
    uint32_t dropped = 0;
    // Entries after the last update.
    uint32_t rowsFinal = 0;
    // The chosen id was a shell entry.
    bool shellCommand = false;
};

}  // namespace quorl
