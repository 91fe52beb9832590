#pragma once

// What the window switcher shows: one entry per window of the program in switching order, the
// selection and the hint line. The switcher of a main window (app/window/window_switcher.h) fills
// it; the renderer's view lays it out and draws it, so the record sits with the frame's records,
// below both.

#include <cstdint>
#include <string>
#include <vector>

namespace quorl {

// One window of the switcher.
struct WindowSwitcherEntry {
    std::wstring window_name;
    // 0x00RRGGBB.
    uint32_t window_color = 0;
    // The window's active location.
    std::wstring path;
    std::wstring subtitle;
    std::vector<std::wstring> tab_titles;
    // Of the window's active tab among `tab_titles`; -1 none.
    int32_t active_tab = -1;
};

struct WindowSwitcherContent {
    // In switching order.
    std::vector<WindowSwitcherEntry> entries;
    int32_t selected = 0;
    std::wstring hint;
};

}  // namespace quorl
