/*
 * Builds the popup menus for a tab and for a tab group and carries out the chosen command on the
 * window's strip. Each menu method checks its target, fills the entries from the current state,
 * waits in Popup for an id and then acts on it. The strip can change during that wait, so the
 * target is looked up again afterwards by index or group id. The controller itself holds only a
 * reference to the window state, which must outlive it.
 */
#include "app/tab_controller.h"

#include <string>
#include <utility>
#include <vector>

#include "app/active_tab.h"
#include "app/app_state.h"
#include "app/tab_close_rules.h"
#include "app/tab_commands.h"
#include "core/ui_language.h"
#include "ui/fluent_menu.h"

namespace quorl::app {

namespace {

ui::FluentMenuItem Entry(uint32_t id, const wchar_t* chinese, const wchar_t* english, const wchar_t* glyph,
                         bool enabled = true) {
    ui::FluentMenuItem item;
    item.id = id;
    item.label = ui::PickLocalized(chinese, english);
    item.icon = glyph;
    item.enabled = enabled;
    return item;
}

}  // namespace

void TabController::Repaint() {
    if (state_.hwnd != nullptr) InvalidateRect(state_.hwnd, nullptr, FALSE);
}

void TabController::ShowTabMenu(int32_t index, POINT screen, ui::FluentMenu& menu) {
    WindowTabs& tabs = state_.tabs;
    if (index < 0 || static_cast<size_t>(index) >= tabs.tabs.size() || !tabs.tabs[static_cast<size_t>(index)]) return;
    // Serves only to build the entries. After the popup the cases go through the index again,
    // since this tab may have been destroyed meanwhile.
    const LayoutTab& tab = *tabs.tabs[static_cast<size_t>(index)];
    const size_t count = tabs.tabs.size();
    const bool closesWindow = ClosingTabClosesWindow(count, tab.pinned, state_.settings.close_window_with_last_tab);

    std::vector<ui::FluentMenuItem> entries;
    entries.push_back(Entry(kNewTabToTheRight, L"在右侧新建标签页", L"New tab to the right", L"\uE710"));
    // Both wordings carry the same id, because the command simply flips the flag.
    entries.push_back(tab.pinned ? Entry(kPinTab, L"取消固定标签页", L"Unpin tab", L"\uE718")
                                 : Entry(kPinTab, L"固定标签页", L"Pin tab", L"\uE718"));
    entries.back().separatorAfter = true;
    if (!tab.pinned && tab.group_id != 0) {
        entries.push_back(Entry(kRemoveFromGroup, L"从组中移除标签页", L"Remove tab from group", L""));
        entries.back().separatorAfter = true;
    }
    // Enabled when closing would close the window, or for an unpinned tab with at least one other
    // slot in the strip. A lone tab that does not close the window therefore shows the entry
    // disabled.
    entries.push_back(Entry(kCloseTab, L"关闭标签页", L"Close tab", L"\uE711",
                            closesWindow || (!tab.pinned && count >= 2)));
    entries.push_back(Entry(kCloseOtherTabs, L"关闭其他标签页", L"Close other tabs", L""));
    entries.push_back(Entry(kCloseTabsToTheRight, L"关闭右侧标签页", L"Close tabs to the right", L""));

    const uint32_t id = menu.Popup(screen, std::move(entries));
    // The strip may have changed while the menu was open.
    if (static_cast<size_t>(index) >= tabs.tabs.size()) return;
    switch (id) {
        case kNewTabToTheRight: {
            const Pane* focused = tabs.ActiveTab() != nullptr ? tabs.ActiveTab()->ActivePane() : nullptr;
            const std::wstring location = focused != nullptr ? focused->path : std::wstring(L"C:\\");
            NewTab(state_, location);
            // NewTab appends, so the new tab is moved back from the end. With the menu on tab 1 of
            // four, it arrives at 4 and moves to 2; with the menu on tab 3 the target is already 4
            // and nothing moves.
            const size_t last = tabs.tabs.size() - 1;
            const size_t target = static_cast<size_t>(index) + 1;
            if (target < last) {
                tabs.MoveTab(last, target);
                tabs.SetActive(target);
                SyncActiveTab(state_);
            }
            break;
        }
        case kPinTab: {
            LayoutTab& changed = *tabs.tabs[static_cast<size_t>(index)];
            // Counted before the flag flips, because both targets are derived from it. With two
            // pinned tabs at the front, pinning tab 5 moves it to slot 2, right behind them;
            // unpinning tab 0 moves it to slot 1, right behind the one still pinned.
            const size_t pinnedBefore = tabs.PinnedCount();
            changed.pinned = !changed.pinned;
            size_t target = 0;
            if (changed.pinned) {
                changed.group_id = 0;
                target = pinnedBefore;
            } else {
                target = pinnedBefore > 0 ? pinnedBefore - 1 : 0;
            }
            if (target >= tabs.tabs.size()) target = tabs.tabs.size() - 1;
            tabs.MoveTab(static_cast<size_t>(index), target);
            SyncActiveTab(state_);
            break;
        }
        case kRemoveFromGroup:
            tabs.tabs[static_cast<size_t>(index)]->group_id = 0;
            tabs.RegroupTabs();
            break;
        case kCloseTab:
            CloseTab(state_, static_cast<uint64_t>(index));
            break;
        case kCloseOtherTabs:
            // From the end, so that the indices still to close stay where they were.
            for (size_t i = tabs.tabs.size(); i-- > 0;) {
                // With index 1 of four tabs this visits 3 and 2, skips 1 and then visits 0. Tabs
                // left of the kept one go last, so its index holds for as long as it is compared.
                // The size test covers a strip that shrank by more than one.
                if (i != static_cast<size_t>(index) && i < tabs.tabs.size()) CloseTab(state_, i);
            }
            break;
        case kCloseTabsToTheRight:
            // The test sees i before the decrement, so the last tab visited is index + 1: for
            // index 1 of five tabs, 4, 3 and 2. On the last tab the loop does not run.
            for (size_t i = tabs.tabs.size(); i-- > static_cast<size_t>(index) + 1;) {
                if (i < tabs.tabs.size()) CloseTab(state_, i);
            }
            break;
        default:
            break;
    }
    Repaint();
}

void TabController::ToggleGroupCollapsed(int32_t group) {
    WindowTabs& tabs = state_.tabs;
    TabGroup* found = nullptr;
    for (TabGroup& candidate : tabs.groups) {
        if (candidate.id == group) found = &candidate;
    }
    if (found == nullptr) return;
    found->collapsed = !found->collapsed;
    const size_t active = tabs.active_tab;
    // Only collapsing the active tab's own group hides the active tab; in other cases the activity
    // stays where it is.
    if (found->collapsed && active < tabs.tabs.size() && tabs.tabs[active] && tabs.tabs[active]->group_id == group) {
        // A tab stays shown when it is in no group, in a group that no longer exists, or in an
        // expanded one.
        const auto shown = [&tabs](size_t index) {
            const LayoutTab* tab = tabs.tabs[index].get();
            if (tab == nullptr) return false;
            if (tab->group_id == 0) return true;
            for (const TabGroup& candidate : tabs.groups) {
                if (candidate.id == tab->group_id) return !candidate.collapsed;
            }
            return true;
        };
        // The strip's size stands for "none found" and keeps both searches going. If tabs 1 to 3
        // are in the collapsed group and 2 is active, the first loop passes 3 and takes 4; only if
        // 4 is hidden too does the second loop try 1 and then 0.
        size_t next = tabs.tabs.size();
        for (size_t i = active + 1; i < tabs.tabs.size() && next == tabs.tabs.size(); ++i) {
            if (shown(i)) next = i;
        }
        for (size_t i = active; i-- > 0 && next == tabs.tabs.size();) {
            if (shown(i)) next = i;
        }
        // With no shown tab left, the active tab remains active inside its collapsed group.
        if (next < tabs.tabs.size()) {
            // Has to run before SetActive, while the tab being left is still the active one.
            RememberActiveTabIndices(state_);
            tabs.SetActive(next);
            SyncActiveTab(state_);
        }
    }
    Repaint();
}

void TabController::ShowGroupMenu(int32_t group, POINT screen, ui::FluentMenu& menu) {
    WindowTabs& tabs = state_.tabs;
    TabGroup* found = nullptr;
    for (TabGroup& candidate : tabs.groups) {
        if (candidate.id == group) found = &candidate;
    }
    if (found == nullptr) return;
    std::vector<ui::FluentMenuItem> entries;
    entries.push_back(found->collapsed ? Entry(kToggleGroupCollapsed, L"展开组", L"Expand group", L"")
                                       : Entry(kToggleGroupCollapsed, L"折叠组", L"Collapse group", L""));
    entries.push_back(Entry(kUngroup, L"取消组合", L"Ungroup", L""));
    const uint32_t id = menu.Popup(screen, std::move(entries));
    // Searched anew because a change to the groups vector during the popup can invalidate the
    // earlier pointer.
    TabGroup* still = nullptr;
    for (TabGroup& candidate : tabs.groups) {
        if (candidate.id == group) still = &candidate;
    }
    if (still == nullptr) return;
    if (id == kToggleGroupCollapsed) {
        // This call repaints on its own, hence the early return.
        ToggleGroupCollapsed(group);
        SyncActiveTab(state_);
        return;
    } else if (id == kUngroup) {
        // The members are released before the group is erased, so no tab keeps the id of a group
        // that is gone.
        for (std::unique_ptr<LayoutTab>& tab : tabs.tabs) {
            if (tab && tab->group_id == group) tab->group_id = 0;
        }
        std::erase_if(tabs.groups, [group](const TabGroup& g) { return g.id == group; });
    }
    Repaint();
}

}  // namespace quorl::app
