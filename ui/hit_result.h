#pragma once

// What lies under a point of a main window: an element code and the values that go with it.

#include <array>
#include <cstdint>
#include <string>

namespace quorl::ui {

// The element codes; their numbers are shared by the hit tests, the input handlers and the
// tooltips and must stay as they are.
enum class ElementId : int32_t {
    None = 0,
    Tab = 1,
    TabClose = 2,
    NewTab = 3,
    TabGroupChip = 4,
    ThemeToggle = 5,
    SettingsButton = 6,
    Minimize = 7,
    MaximizeRestore = 8,
    CloseWindow = 9,
    SidebarToggle = 153,
    WindowIdentity = 154,
    TabScroll = 171,
};

struct HitResult {
    ElementId element = ElementId::None;
    int32_t flags = 0;
    int32_t index = -1;
    int32_t sub_index = -1;
    int32_t pane = -1;
    int32_t section = -1;
    int32_t item = -1;
    int32_t column = 0;
    std::wstring text;
    std::wstring key;
    // Left, top, right, bottom in client pixels.
    std::array<float, 4> rect{};
};

}  // namespace quorl::ui
