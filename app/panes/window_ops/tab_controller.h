#pragma once

// The menus of a window's tab strip and the group operations behind them: the context menu of one
// tab and of one tab group, renaming a tab, the colours of tabs and groups, new and duplicated
// tabs, closing ranges of tabs, and making, filling, collapsing and dissolving groups. The
// controller reaches its window only through eight callbacks, which the main window fills when it
// is created, so that it works on any `WindowTabs`. UI thread only; the menus are modal.

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/panes/window_tabs.h"

namespace quorl::ui {
class FluentMenu;
struct FluentMenuItem;
}

namespace quorl::app {

// The colours offered for tab markers and groups, as 0xRRGGBB; colour button 90 + k picks entry k.
inline constexpr std::array<uint32_t, 8> TabPalette{0xE74856, 0xF7630C, 0xFFB900, 0x6CCB5F,
                                                     0x00B7C3, 0x0078D4, 0x8661C5, 0xE3008C};

// The command ids of the tab menu, the group menu and the rename menu.
struct TabMenuCommand {
    enum : uint32_t {
        // Colour buttons 90 to 97: palette entries 0 to 7.
        kFirstColor = 90,
        kNewTabInGroup = 98,
        kUngroup = 99,
        kCloseGroup = 100,
        kNewTabToTheRight = 104,
        kDuplicateTab = 105,
        kPinTab = 106,
        kCloseTab = 107,
        kAddToNewGroup = 108,
        kRemoveFromGroup = 109,
        kCloseOtherTabs = 110,
        kCloseTabsToTheRight = 111,
        kRenameTab = 112,
        kSaveName = 113,
        kAutomaticName = 114,
        kNoColorDot = 115,
        // 130 + k: add the tab to group k of the strip's `groups`.
        kFirstAddToGroup = 130,
    };
};

// The string-table ids of the menus' texts.
struct TabMenuText {
    enum : int32_t {
        kRenameTab = 1454,
        kTabAlias = 1455,
        kSaveName = 1456,
        kAutomaticName = 1457,
        kTabColor = 1458,
        kNoColorDot = 1459,
        kNewTabToTheRight = 1460,
        kDuplicateTab = 1461,
        kPinTab = 1462,
        kUnpinTab = 1463,
        kCreateGroup = 1464,
        kAddToNewGroup = 1465,
        kAddToGroup = 1466,
        kUnnamedGroup = 1467,
        kRemoveFromGroup = 1468,
        kCloseTab = 1469,
        kCloseOtherTabs = 1470,
        kCloseTabsToTheRight = 1471,
        kGroupName = 1472,
        kNewTabInGroup = 1473,
        kUngroup = 1474,
        kCloseGroup = 1475,
        kSearchCue = 1476,
    };
};

// A record of eight callbacks, each of which may be empty; every operation calls a member only when
// it is set. A new window's controller is empty; WM_CREATE fills it.
struct TabController {
    // Loads the pane at its own path.
    std::function<void(Pane&)> load_pane;
    // Repaints the window.
    std::function<void()> repaint;
    // After and before a change of tabs or panes: points the window at the active tab's panes, and
    // writes the window's pane pointers back into the tabs.
    std::function<void()> after_change;
    std::function<void()> before_change;
    // May replace the location of a new tab (with the home folder); true when it did.
    std::function<bool(std::wstring& location)> new_tab_location;
    // Whether closing the last tab closes the window.
    std::function<bool()> last_tab_closes_window;
    // Closes the window.
    std::function<void()> close_window;
    // Called just before the tabs at these indices (ascending) close, while the indices still name
    // them.
    std::function<void(std::vector<uint64_t>)> tabs_closing;

    // The context menu of tab `index` at the screen point. Nothing for an index outside the strip.
    void ShowTabMenu(WindowTabs& tabs, int32_t index, POINT screen, ui::FluentMenu& menu);

    // The context menu of the group with id `group`, whose search box holds the group's name: what
    // is typed there renames the group at once, and stays when the menu is dismissed. Nothing for an
    // id no group has.
    void ShowGroupMenu(WindowTabs& tabs, int32_t group, POINT screen, ui::FluentMenu& menu);

    // Collapses or expands a group. A group collapsed over the active tab hands the activity to the
    // nearest shown tab, first to the right, then to the left. Nothing for an id no group has.
    void ToggleGroupCollapsed(WindowTabs& tabs, int32_t group);

    // Closes the tabs from `last` down to `first` except `keep` (-1 for none); pinned tabs and the
    // one tab that must stay are left. The closing tabs are announced first.
    void CloseTabRange(WindowTabs& tabs, uint64_t first, uint64_t last, int32_t keep);

    // Hands `tabs_closing` exactly the indices that removals from the highest index down would
    // close: those inside the strip and not pinned, never the last tab. Ascending; nothing is
    // announced when none would close.
    void NotifyTabsClosing(WindowTabs& tabs, std::vector<uint64_t> indices);

    // Puts tab `index` into a new group with the first unused palette colour and opens that group's
    // menu at the point, so that it can be named at once. Nothing for a pinned tab or an index
    // outside the strip.
    void AddTabToNewGroup(WindowTabs& tabs, int32_t index, POINT screen, ui::FluentMenu& menu);

    // A new single-pane tab right of tab `index` at the folder its focused pane shows.
    void DuplicateTab(WindowTabs& tabs, uint64_t index);

    // A new tab at the position (the home folder instead of the location when the settings ask for
    // it), in group `group` unless that is 0; it becomes active and starts loading.
    void NewTabAt(WindowTabs& tabs, uint64_t position, std::wstring location, int32_t group);

    // Erases every group that no tab carries.
    void DropEmptyGroups(WindowTabs& tabs);

    // Takes every tab out of the group and erases it.
    void Ungroup(WindowTabs& tabs, int32_t group);

private:
    void Repaint() const;
    void Rename(WindowTabs& tabs, size_t index, POINT screen, ui::FluentMenu& menu);
    void AddTabAndLoad(WindowTabs& tabs, uint64_t position, const std::wstring& location, int32_t group);
    bool ClosingClosesWindow(const WindowTabs& tabs, size_t index) const;
};

// The colour row of the menus: eight colour buttons of the palette, the one equal to `current`
// checked.
ui::FluentMenuItem TabColorRow(uint32_t current);

// Text with blanks, tabs, carriage returns and line feeds cut off at both ends.
std::wstring TrimTabName(const std::wstring& text);

}  // namespace quorl::app
