/*
 * Builds the popup menus of a tab strip and carries out what is picked there on a WindowTabs. A
 * menu method fills a list of items, blocks in Popup until an id comes back, and then maps that id
 * to a change of colour, name, order, group or tab count. Tabs and groups are tied by number
 * alone: a tab holds a group_id, 0 for none, and the records sit in tabs.groups. Because other
 * code can run while a popup is open, indices and groups are checked again afterwards. Adding and
 * closing tabs runs between before_change and after_change, and closings are announced while the
 * old indices still hold.
 */
#include "app/panes/window_ops/tab_controller.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/ui_language.h"
#include "ui/popups/fluent_menu.h"

namespace quorl::app {

namespace {

constexpr float kRenameMenuWidthDip = 320.0f;
constexpr float kGroupMenuWidthDip = 260.0f;

// Rows that merely open a submenu are made with id 0, which is no TabMenuCommand value.
ui::FluentMenuItem Entry(uint32_t id, int32_t text, const wchar_t* glyph = L"") {
    ui::FluentMenuItem item;
    item.id = id;
    item.label = ui::LocalizedString(text);
    item.icon = glyph;
    return item;
}

// The pointer leads into the tabs.groups vector, so adding or erasing a group can invalidate it.
// Keep the id across such changes and look the group up again.
TabGroup* FindGroup(WindowTabs& tabs, int32_t id) {
    for (TabGroup& group : tabs.groups) {
        if (group.id == id) return &group;
    }
    return nullptr;
}

// The folder a new tab beside this one opens: what its focused pane shows, "C:\" without one.
std::wstring FocusedLocation(const LayoutTab* tab) {
    // The fallback covers a missing tab or pane. A pane whose path is empty passes that empty path
    // on, and AddTabAndLoad gives it a meaning of its own.
    const Pane* pane = tab != nullptr ? tab->ActivePane() : nullptr;
    return pane != nullptr ? pane->path : std::wstring(L"C:\\");
}

}  // namespace

ui::FluentMenuItem TabColorRow(uint32_t current) {
    ui::FluentMenuItem row;
    for (size_t k = 0; k < TabPalette.size(); ++k) {
        const uint32_t rgb = TabPalette[k];
        ui::FluentMenuButton button;
        // The id carries the palette position, and the menu methods get it back by subtracting
        // kFirstColor: button 95 is entry 5, 0x0078D4.
        button.id = static_cast<int32_t>(TabMenuCommand::kFirstColor + k);
        // Each byte of 0xRRGGBB is shifted down and scaled to 0..1: 0xF7630C gives 247, 99 and 12,
        // so about 0.97, 0.39 and 0.05.
        button.color = D2D1_COLOR_F{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                                    static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                                    static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
        // A current colour of 0, used for a tab without a marker, equals no palette entry and
        // leaves the whole row unchecked.
        button.selected = rgb == current;
        row.buttons.push_back(std::move(button));
    }
    return row;
}

std::wstring TrimTabName(const std::wstring& text) {
    static constexpr wchar_t kBlanks[] = L" \t\r\n";
    const size_t first = text.find_first_not_of(kBlanks);
    // Text made up of blanks ends here, since substr would throw for a start of npos. Otherwise "
    // Work " has first 2 and last 5, and four characters are kept.
    if (first == std::wstring::npos) return std::wstring();
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

void TabController::Repaint() const {
    if (repaint) repaint();
}

// True when closing this tab should close the window instead: it is the sole tab, it is not
// pinned, and the setting says so. The test of close_window is part of the answer, so a caller
// that gets true may call it without checking.
bool TabController::ClosingClosesWindow(const WindowTabs& tabs, size_t index) const {
    const LayoutTab* tab = index < tabs.tabs.size() ? tabs.tabs[index].get() : nullptr;
    const bool pinned = tab != nullptr && tab->pinned;
    return tabs.tabs.size() == 1 && !pinned && close_window && last_tab_closes_window && last_tab_closes_window();
}

void TabController::ShowTabMenu(WindowTabs& tabs, int32_t index, POINT screen, ui::FluentMenu& menu) {
    if (index < 0 || static_cast<size_t>(index) >= tabs.tabs.size() || !tabs.tabs[static_cast<size_t>(index)]) {
        return;
    }
    const size_t i = static_cast<size_t>(index);
    const LayoutTab& tab = *tabs.tabs[i];
    using C = TabMenuCommand;
    using T = TabMenuText;

    std::vector<ui::FluentMenuItem> items;
    items.push_back(Entry(C::kNewTabToTheRight, T::kNewTabToTheRight, L"\uE710"));
    items.push_back(Entry(C::kDuplicateTab, T::kDuplicateTab, L"\uE8C8"));
    items.push_back(Entry(C::kRenameTab, T::kRenameTab, L"\uE8AC"));

    ui::FluentMenuItem color = Entry(0, T::kTabColor);
    color.submenu.push_back(TabColorRow(tab.marker_rgb));
    color.submenu.push_back(Entry(C::kNoColorDot, T::kNoColorDot));
    items.push_back(std::move(color));

    // Pinning and unpinning share one command id. The text shows which it will be, and the handler
    // flips the flag.
    items.push_back(Entry(C::kPinTab, tab.pinned ? T::kUnpinTab : T::kPinTab, L"\uE718"));
    items.back().separatorAfter = true;

    // Pinned tabs belong to no group, as pinning clears group_id below, so the group commands are
    // left out for them.
    if (!tab.pinned) {
        if (tab.group_id != 0) {
            items.push_back(Entry(C::kRemoveFromGroup, T::kRemoveFromGroup));
        } else {
            items.push_back(Entry(C::kAddToNewGroup, tabs.groups.empty() ? T::kCreateGroup : T::kAddToNewGroup));
            if (!tabs.groups.empty()) {
                ui::FluentMenuItem add = Entry(0, T::kAddToGroup);
                for (size_t k = 0; k < tabs.groups.size(); ++k) {
                    const std::wstring& name = tabs.groups[k].name;
                    ui::FluentMenuItem group;
                    // The id holds the group's place in tabs.groups, not its own id: the third
                    // group gets 130 + 2 = 132.
                    group.id = static_cast<uint32_t>(C::kFirstAddToGroup + k);
                    group.label = name.empty() ? ui::LocalizedString(T::kUnnamedGroup) : name;
                    add.submenu.push_back(std::move(group));
                }
                items.push_back(std::move(add));
            }
        }
        items.back().separatorAfter = true;
    }

    const bool closes_window = ClosingClosesWindow(tabs, i);
    items.push_back(Entry(C::kCloseTab, T::kCloseTab, L"\uE711"));
    // Closing is offered if it would close the window, or if the tab is unpinned and another one
    // remains. A sole unpinned tab is therefore greyed out when the setting keeps the window open.
    items.back().enabled = closes_window || (!tab.pinned && tabs.tabs.size() >= 2);
    items.push_back(Entry(C::kCloseOtherTabs, T::kCloseOtherTabs));
    items.push_back(Entry(C::kCloseTabsToTheRight, T::kCloseTabsToTheRight));

    const uint32_t chosen = menu.Popup(screen, std::move(items));
    // The menu runs a message loop; what it let happen to the strip meanwhile ends the command.
    if (i >= tabs.tabs.size() || !tabs.tabs[i]) {
        Repaint();
        return;
    }
    LayoutTab& target = *tabs.tabs[i];
    // Counted after the popup, so the ranges below fit the strip as it is now. The check above
    // guarantees at least one tab, so count - 1 cannot wrap.
    const uint64_t count = tabs.tabs.size();
    if (chosen >= C::kFirstColor && chosen < C::kFirstColor + TabPalette.size()) {
        target.marker_rgb = TabPalette[chosen - C::kFirstColor];
    } else if (chosen >= C::kFirstAddToGroup && chosen < C::kFirstAddToGroup + tabs.groups.size()) {
        tabs.SetTabGroup(i, tabs.groups[chosen - C::kFirstAddToGroup].id);
    } else {
        switch (chosen) {
            case C::kNoColorDot:
                target.marker_rgb = 0;
                break;
            case C::kNewTabToTheRight:
                NewTabAt(tabs, i + 1, FocusedLocation(tabs.ActiveTab()), 0);
                break;
            case C::kDuplicateTab:
                DuplicateTab(tabs, i);
                break;
            case C::kPinTab: {
                // Must be read before the flag flips, as both target positions build on it. With
                // two pinned tabs, a newly pinned one goes to position 2, right behind them; an
                // unpinned one goes to position 1, right behind the one still pinned.
                const size_t pinned_before = tabs.PinnedCount();
                target.pinned = !target.pinned;
                size_t position = 0;
                if (target.pinned) {
                    target.group_id = 0;
                    // A tab without a marker gets a colour from its old index when pinned: index
                    // 10 takes entry 10 % 8 = 2. Unpinning leaves that colour in place.
                    if (target.marker_rgb == 0) target.marker_rgb = TabPalette[i % TabPalette.size()];
                    position = pinned_before;
                } else {
                    position = pinned_before > 0 ? pinned_before - 1 : 0;
                }
                tabs.MoveTab(i, position);
                // The pinned tab may have been the last member of its group, whose record would
                // otherwise stay behind.
                DropEmptyGroups(tabs);
                Repaint();
                return;
            }
            case C::kCloseTab:
                // Asked again rather than reusing closes_window, because the strip or the setting
                // may have changed while the menu was open.
                if (ClosingClosesWindow(tabs, i)) {
                    close_window();
                } else {
                    CloseTabRange(tabs, i, i, -1);
                }
                break;
            case C::kAddToNewGroup:
                AddTabToNewGroup(tabs, index, screen, menu);
                // AddTabToNewGroup repaints by itself and opens a second popup, after which target
                // may no longer be valid.
                return;
            case C::kRemoveFromGroup:
                target.group_id = 0;
                tabs.RegroupTabs();
                DropEmptyGroups(tabs);
                break;
            case C::kCloseOtherTabs:
                CloseTabRange(tabs, 0, count - 1, index);
                break;
            case C::kCloseTabsToTheRight:
                // For the rightmost tab this range is reversed, with 4 tabs first 4 and last 3,
                // and CloseTabRange takes it as empty.
                CloseTabRange(tabs, i + 1, count - 1, -1);
                break;
            case C::kRenameTab:
                Rename(tabs, i, screen, menu);
                break;
            default:
                break;
        }
    }
    Repaint();
}

// Uses the menu as a text box: the provider copies each typed text into pending, and the tab's
// title changes after the popup, if one of the two entries was chosen. Any other result leaves the
// title alone.
void TabController::Rename(WindowTabs& tabs, size_t index, POINT screen, ui::FluentMenu& menu) {
    if (index >= tabs.tabs.size() || !tabs.tabs[index]) return;
    // Shared with the item source, which the menu may keep after the popup.
    auto pending = std::make_shared<std::wstring>(LayoutTabTitle(*tabs.tabs[index]));
    menu.placeholder = ui::LocalizedString(TabMenuText::kTabAlias);
    menu.initialQuery = *pending;
    menu.widthDip = kRenameMenuWidthDip;
    const ui::FluentMenuItemProvider source = [pending](const std::wstring& text) {
        *pending = text;
        std::vector<ui::FluentMenuItem> items;
        items.push_back(Entry(TabMenuCommand::kSaveName, TabMenuText::kSaveName));
        items.push_back(Entry(TabMenuCommand::kAutomaticName, TabMenuText::kAutomaticName));
        return items;
    };
    std::vector<ui::FluentMenuItem> first = source(*pending);
    const uint32_t chosen = menu.Popup(screen, std::move(first), source);
    // The menu object belongs to the caller, so its search cue and width are put back before the
    // early return for a tab that has gone.
    menu.placeholder = ui::LocalizedString(TabMenuText::kSearchCue);
    menu.widthDip = 0;
    if (index >= tabs.tabs.size() || !tabs.tabs[index]) return;
    if (chosen == TabMenuCommand::kSaveName) {
        // An empty title stands for the automatic one.
        tabs.tabs[index]->title = TrimTabName(*pending);
    } else if (chosen == TabMenuCommand::kAutomaticName) {
        tabs.tabs[index]->title.clear();
    }
}

void TabController::ShowGroupMenu(WindowTabs& tabs, int32_t group, POINT screen, ui::FluentMenu& menu) {
    const TabGroup* found = FindGroup(tabs, group);
    if (found == nullptr) return;
    using C = TabMenuCommand;
    using T = TabMenuText;
    menu.placeholder = ui::LocalizedString(T::kGroupName);
    menu.initialQuery = found->name;
    menu.widthDip = kGroupMenuWidthDip;
    // The group is looked up again for every keystroke: its record may have moved meanwhile.
    const ui::FluentMenuItemProvider source = [this, &tabs, group](const std::wstring& text) {
        std::vector<ui::FluentMenuItem> items;
        TabGroup* named = FindGroup(tabs, group);
        // Unchanged text is skipped, so the direct call that builds the first list with the
        // group's own name neither writes nor repaints.
        if (named != nullptr && text != named->name) {
            named->name = text;
            Repaint();
        }
        items.push_back(TabColorRow(named != nullptr ? named->color : 0));
        items.back().separatorAfter = true;
        items.push_back(Entry(C::kNewTabInGroup, T::kNewTabInGroup));
        items.push_back(Entry(C::kUngroup, T::kUngroup));
        items.push_back(Entry(C::kCloseGroup, T::kCloseGroup));
        return items;
    };
    std::vector<ui::FluentMenuItem> first = source(found->name);
    const uint32_t chosen = menu.Popup(screen, std::move(first), source);
    menu.placeholder = ui::LocalizedString(T::kSearchCue);

    TabGroup* chosen_group = FindGroup(tabs, group);
    if (chosen_group == nullptr) {
        Repaint();
        return;
    }
    if (chosen >= C::kFirstColor && chosen < C::kFirstColor + TabPalette.size()) {
        chosen_group->color = TabPalette[chosen - C::kFirstColor];
    } else if (chosen == C::kNewTabInGroup) {
        // The strip's size stands for "no member found". The loop runs on to the rightmost member,
        // so with members at 2 and 3 the new tab goes to position 4, next to its group.
        size_t last = tabs.tabs.size();
        for (size_t i = 0; i < tabs.tabs.size(); ++i) {
            if (tabs.tabs[i] && tabs.tabs[i]->group_id == group) last = i;
        }
        if (last < tabs.tabs.size()) NewTabAt(tabs, last + 1, FocusedLocation(tabs.tabs[last].get()), group);
    } else if (chosen == C::kUngroup) {
        Ungroup(tabs, group);
    } else if (chosen == C::kCloseGroup) {
        if (before_change) before_change();
        std::vector<uint64_t> members;
        for (size_t i = 0; i < tabs.tabs.size(); ++i) {
            if (tabs.tabs[i] && tabs.tabs[i]->group_id == group) members.push_back(i);
        }
        NotifyTabsClosing(tabs, members);
        // Removal runs from the highest index down so that the lower ones keep naming the same
        // tabs: with members 2 and 4, removing 2 first would shift the other to 3.
        for (auto member = members.rbegin(); member != members.rend(); ++member) tabs.RemoveTab(*member);
        // A member that could not be removed stays, out of the group.
        Ungroup(tabs, group);
        if (after_change) after_change();
    }
    Repaint();
}

void TabController::ToggleGroupCollapsed(WindowTabs& tabs, int32_t group) {
    TabGroup* found = FindGroup(tabs, group);
    if (found == nullptr) return;
    // Flipped before the search below, so that the group's own tabs already count as hidden there.
    found->collapsed = !found->collapsed;
    const size_t active = tabs.active_tab;
    if (found->collapsed && active < tabs.tabs.size() && tabs.tabs[active] && tabs.tabs[active]->group_id == group) {
        // A tab stays shown when it is in no group, in a group that no longer exists, or in an
        // expanded one.
        const auto shown = [&tabs](size_t index) {
            const LayoutTab* tab = tabs.tabs[index].get();
            if (tab == nullptr) return false;
            if (tab->group_id == 0) return true;
            const TabGroup* own = FindGroup(tabs, tab->group_id);
            return own == nullptr || !own->collapsed;
        };
        size_t next = tabs.tabs.size();
        for (size_t i = active + 1; i < tabs.tabs.size() && next == tabs.tabs.size(); ++i) {
            if (shown(i)) next = i;
        }
        // The test comes before the decrement, so i runs from active - 1 to 0 without wrapping,
        // and not at all if the search to the right found a tab. If neither finds one, the active
        // tab stays as it is.
        for (size_t i = active; i-- > 0 && next == tabs.tabs.size();) {
            if (shown(i)) next = i;
        }
        if (next < tabs.tabs.size()) {
            if (before_change) before_change();
            tabs.SetActive(next);
            if (after_change) after_change();
        }
    }
    Repaint();
}

void TabController::CloseTabRange(WindowTabs& tabs, uint64_t first, uint64_t last, int32_t keep) {
    if (before_change) before_change();
    // Indices past the strip name no tab; cutting the range there changes nothing but the work.
    if (!tabs.tabs.empty() && last >= tabs.tabs.size()) last = tabs.tabs.size() - 1;
    // The loops below rely on last + 1 and a valid range, so an empty or reversed one skips them.
    // The two change callbacks and the group cleanup still run.
    const bool empty = tabs.tabs.empty() || first > last;
    // The sign is tested first, since -1 cast to unsigned would become a huge index.
    const auto kept = [keep](uint64_t i) { return keep >= 0 && i == static_cast<uint64_t>(keep); };
    if (!empty) {
        std::vector<uint64_t> closing;
        // Counts down from last to first inclusive, and stays correct for first 0 because the
        // comparison precedes the decrement: first 1 and last 3 visit 3, 2, 1.
        for (uint64_t i = last + 1; i-- > first;) {
            if (!kept(i)) closing.push_back(i);
        }
        NotifyTabsClosing(tabs, std::move(closing));
        for (uint64_t i = last + 1; i-- > first;) {
            if (!kept(i)) tabs.RemoveTab(static_cast<size_t>(i));
        }
    }
    DropEmptyGroups(tabs);
    if (after_change) after_change();
}

// Plays the removals through without touching the strip, so its rules must stay in step with those
// of RemoveTab.
void TabController::NotifyTabsClosing(WindowTabs& tabs, std::vector<uint64_t> indices) {
    if (!tabs_closing) return;
    // Sorting and dropping repeats keeps a doubled index from being counted twice against the
    // remaining tabs: 4, 2, 4 becomes 2, 4.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    uint64_t remaining = tabs.tabs.size();
    std::vector<uint64_t> announced;
    // Stops with one tab left. In a strip of three unpinned tabs with all indices given, 2 and 1
    // are announced and 0 stays. Skipped pinned tabs do not lower the count.
    for (auto index = indices.rbegin(); index != indices.rend() && remaining >= 2; ++index) {
        if (*index >= tabs.tabs.size()) continue;
        const LayoutTab* tab = tabs.tabs[static_cast<size_t>(*index)].get();
        if (tab != nullptr && tab->pinned) continue;
        announced.push_back(*index);
        --remaining;
    }
    if (announced.empty()) return;
    std::reverse(announced.begin(), announced.end());
    tabs_closing(std::move(announced));
}

void TabController::AddTabToNewGroup(WindowTabs& tabs, int32_t index, POINT screen, ui::FluentMenu& menu) {
    if (index < 0 || static_cast<size_t>(index) >= tabs.tabs.size()) return;
    const LayoutTab* tab = tabs.tabs[static_cast<size_t>(index)].get();
    if (tab == nullptr || tab->pinned) return;
    const int32_t id = tabs.next_group_id++;
    // Stands if all palette colours are taken: with eight groups, 8 % 8 starts over at entry 0.
    // Otherwise the loop replaces it with the first free colour.
    uint32_t color = TabPalette[tabs.groups.size() % TabPalette.size()];
    for (const uint32_t candidate : TabPalette) {
        const bool used = std::any_of(tabs.groups.begin(), tabs.groups.end(),
                                      [candidate](const TabGroup& group) { return group.color == candidate; });
        if (!used) {
            color = candidate;
            break;
        }
    }
    // The record goes in before the tab gets its id, and DropEmptyGroups must not run between the
    // two steps, as it would erase the still empty group.
    tabs.groups.push_back(TabGroup{id, std::wstring(), color, false});
    tabs.SetTabGroup(static_cast<size_t>(index), id);
    Repaint();
    ShowGroupMenu(tabs, id, screen, menu);
}

void TabController::AddTabAndLoad(WindowTabs& tabs, uint64_t position, const std::wstring& location, int32_t group) {
    if (before_change) before_change();
    // A position past the end is cut to the strip's size, so the tab is appended.
    LayoutTab* added = tabs.AddTabAt(static_cast<size_t>(std::min<uint64_t>(position, tabs.tabs.size())), location);
    // The new tab's pane starts at "C:\"; an empty location is This PC.
    if (location.empty() && added != nullptr && !added->panes.empty()) added->panes.front()->path.clear();
    // Relies on AddTabAt having made the new tab the active one.
    if (group != 0) tabs.SetTabGroup(tabs.active_tab, group);
    if (after_change) after_change();
    // The pane is looked up through the strip after after_change has run, so loading starts once
    // the window already points at the new tab's panes.
    const LayoutTab* active = tabs.ActiveTab();
    Pane* pane = active != nullptr ? active->ActivePane() : nullptr;
    if (pane != nullptr && load_pane) load_pane(*pane);
}

void TabController::NewTabAt(WindowTabs& tabs, uint64_t position, std::wstring location, int32_t group) {
    // The callback edits the local copy in place, so its result needs no check. DuplicateTab
    // bypasses this step and therefore keeps the folder of the tab it copies.
    if (new_tab_location) new_tab_location(location);
    AddTabAndLoad(tabs, position, location, group);
}

void TabController::DuplicateTab(WindowTabs& tabs, uint64_t index) {
    if (index >= tabs.tabs.size()) return;
    AddTabAndLoad(tabs, index + 1, FocusedLocation(tabs.tabs[static_cast<size_t>(index)].get()), 0);
}

void TabController::DropEmptyGroups(WindowTabs& tabs) {
    // Null entries in the strip count as no member. Erasing moves later records forward, so
    // earlier FindGroup pointers must not be used after this.
    std::erase_if(tabs.groups, [&tabs](const TabGroup& group) {
        return std::none_of(tabs.tabs.begin(), tabs.tabs.end(), [&group](const std::unique_ptr<LayoutTab>& tab) {
            return tab && tab->group_id == group.id;
        });
    });
}

void TabController::Ungroup(WindowTabs& tabs, int32_t group) {
    // Members are released before the record goes, so no tab is left with the id of an erased
    // group. Repainting is left to the caller.
    for (const std::unique_ptr<LayoutTab>& tab : tabs.tabs) {
        if (tab && tab->group_id == group) tab->group_id = 0;
    }
    std::erase_if(tabs.groups, [group](const TabGroup& candidate) { return candidate.id == group; });
}

}  // namespace quorl::app
