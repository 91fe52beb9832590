#pragma once

// The menus of a window's tab strip: the context menu of one tab and of one tab group. Each shows
// the window's popup menu at a screen point and runs the choice on the window's tabs.

#include <windows.h>

#include <cstdint>

namespace quorl {
class AppState;
}

namespace quorl::ui {
class FluentMenu;
}

namespace quorl::app {

class TabController {
public:
    explicit TabController(AppState& state) : state_(state) {}
    TabController(const TabController&) = delete;
    TabController& operator=(const TabController&) = delete;

    // The menu of layout tab `index`: a new tab to its right, pinning, leaving its group, closing
    // it, the others or those to its right. Nothing for an index outside the strip.
    void ShowTabMenu(int32_t index, POINT screen, ui::FluentMenu& menu);

    // The menu of tab group `group` (its id): collapse or expand it, ungroup its tabs. Nothing for
    // an id no group has.
    void ShowGroupMenu(int32_t group, POINT screen, ui::FluentMenu& menu);

    // Collapses or expands tab group `group` (its id). A group collapsed over the active tab hands
    // the activity to the nearest shown tab, first to the right, then to the left. Nothing for an id
    // no group has.
    void ToggleGroupCollapsed(int32_t group);

    // The command ids of the tab menu.
    static constexpr uint32_t kNewTabToTheRight = 104;
    static constexpr uint32_t kPinTab = 106;
    static constexpr uint32_t kCloseTab = 107;
    static constexpr uint32_t kRemoveFromGroup = 109;
    static constexpr uint32_t kCloseOtherTabs = 110;
    static constexpr uint32_t kCloseTabsToTheRight = 111;
    // The command ids of the group menu.
    static constexpr uint32_t kToggleGroupCollapsed = 120;
    static constexpr uint32_t kUngroup = 121;

private:
    void Repaint();

    AppState& state_;
};

}  // namespace quorl::app
