/*
 * Moves the tabs of one window into the strip of another and returns a record taken before the
 * first move. The source's groups are first copied into the target under fresh ids. Tabs then
 * leave the front of the source one at a time, are placed by their pinned state and switched to
 * the new group id. Copied groups left without a tab are dropped before the strip is regrouped and
 * a tab activated.
 */
#include "app/window_merge.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/app_state.h"
#include "app/pane_navigation.h"
#include "app/tab_commands.h"

namespace quorl {

namespace {

size_t IndexOf(const app::WindowTabs& tabs, const app::LayoutTab* tab) {
    for (size_t index = 0; index < tabs.tabs.size(); ++index) {
        if (tabs.tabs[index].get() == tab) return index;
    }
    return tabs.tabs.size();
}

}  // namespace

WindowMergeRecord MoveWindowTabsInto(AppState& source, AppState& target, size_t position) {
    WindowMergeRecord record;
    if (&source == &target) return record;
    record.groups = source.tabs.groups;
    record.activeIndex = source.tabs.active_tab;
    for (const std::unique_ptr<app::LayoutTab>& tab : source.tabs.tabs) {
        if (!tab) continue;
        record.movedTabs.push_back(tab.get());
        record.sourceGroupIds.push_back(tab->group_id);
    }

    std::vector<std::pair<int32_t, int32_t>> new_ids;
    for (const app::TabGroup& group : source.tabs.groups) {
        app::TabGroup copy = group;
        // Drawn from the target's own counter, since a source id may already name a different
        // group there.
        copy.id = target.tabs.next_group_id++;
        target.tabs.groups.push_back(copy);
        new_ids.emplace_back(group.id, copy.id);
    }

    const auto& strip = target.tabs.tabs;
    const size_t count = strip.size();
    size_t pinned = 0;
    while (pinned < count && strip[pinned] && strip[pinned]->pinned) ++pinned;
    // With 5 tabs, 2 of them pinned, position 1 becomes 2 and position 9 becomes 5, which keeps
    // the insertion point behind the pinned run.
    size_t unpinned_at = std::max(std::min(position, count), pinned);
    // A group of the target stays together: the unpinned tabs go in after it.
    while (unpinned_at >= 1 && unpinned_at + 1 <= count && strip[unpinned_at - 1] && strip[unpinned_at] &&
           strip[unpinned_at - 1]->group_id != 0 && strip[unpinned_at]->group_id == strip[unpinned_at - 1]->group_id) {
        ++unpinned_at;
    }
    size_t pinned_at = std::min(pinned, position);

    for (size_t k = 0; k < record.movedTabs.size() && !source.tabs.tabs.empty(); ++k) {
        // Empty slots in front are not tabs; the first real tab is the next to move.
        size_t first = 0;
        while (first < source.tabs.tabs.size() && !source.tabs.tabs[first]) ++first;
        if (first == source.tabs.tabs.size()) break;
        const app::LayoutTab* tab = source.tabs.tabs[first].get();
        const bool is_pinned = tab->pinned;
        // Every tab moved before this one, pinned or not, stands in front of the unpinned insertion
        // point, so the k-th tab goes k places further.
        const size_t at = is_pinned ? pinned_at : unpinned_at + k;
        if (!MoveTabToWindow(source, first, target, at, true)) break;
        // The address still identifies the tab after it has changed strips, so the group id is
        // rewritten on the right tab wherever it landed.
        const size_t landed = IndexOf(target.tabs, tab);
        if (landed == target.tabs.tabs.size()) break;
        app::LayoutTab& moved = *target.tabs.tabs[landed];
        for (const auto& [old_id, new_id] : new_ids) {
            if (moved.group_id == old_id && old_id != 0) {
                moved.group_id = new_id;
                // One replacement per tab: with the pairs 1 to 2 and 2 to 3, going on would turn
                // group 1 into 2 and then into 3.
                break;
            }
        }
        if (is_pinned) ++pinned_at;
    }

    // A copy goes when its group had no tabs or the move stopped before reaching them; the
    // target's own groups stay even when empty.
    std::erase_if(target.tabs.groups, [&](const app::TabGroup& group) {
        const bool fresh = std::any_of(new_ids.begin(), new_ids.end(), [&](const auto& ids) { return ids.second == group.id; });
        if (!fresh) return false;
        return std::none_of(target.tabs.tabs.begin(), target.tabs.tabs.end(),
                            [&](const std::unique_ptr<app::LayoutTab>& tab) { return tab && tab->group_id == group.id; });
    });

    target.tabs.RegroupTabs();
    SyncActiveTab(target);

    if (record.activeIndex < record.movedTabs.size()) {
        // Looked up after regrouping, which may shift positions; a tab that did not arrive gives
        // the strip size and nothing is activated.
        const size_t active = IndexOf(target.tabs, record.movedTabs[record.activeIndex]);
        if (active < target.tabs.tabs.size()) ActivateTab(target, active);
    }
    return record;
}

}  // namespace quorl
