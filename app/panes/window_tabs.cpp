/*
 * Keeps a window's strip of layout tabs in order while tabs are added, moved, removed, detached
 * and grouped, and builds the tabs and panes that go into it. A tab for a path runs through
 * NewLayoutTab, NewPaneAt and ResetPaneToPath, which leave its pane marked as loading; starting
 * the load is the caller's part. The active tab is known by position alone, so an insert, erase or
 * reorder has to be matched by a correction of `active_tab`. Group membership is just an id on the
 * tab: MoveTab can leave a group split until RegroupTabs runs, while SetTabGroup runs it itself.
 */
#include "app/panes/window_tabs.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/panes/location_texts.h"
#include "app/settings/session_data.h"
#include "fs/path_forms.h"

namespace quorl::app {

namespace {

ptrdiff_t Offset(size_t index) { return static_cast<ptrdiff_t>(index); }

// The pane of a new tab: focused, with the view of the source pane when there is one.
std::unique_ptr<Pane> NewPaneAt(const std::wstring& path, const Pane* source) {
    auto pane = std::make_unique<Pane>();
    // These five settings are the ones that ResetPaneToPath carries over, so they can be set
    // before it; anything else set here would be lost in the reset.
    if (source != nullptr) {
        pane->view_mode = source->view_mode;
        pane->column_fractions = source->column_fractions;
        pane->search_column_fractions = source->search_column_fractions;
        pane->column_view_on = source->column_view_on;
        pane->column_widths = source->column_widths;
    }
    ResetPaneToPath(*pane, path.empty() ? std::wstring(L"C:\\") : path);
    // The reset makes a fresh record, so the focus mark is set after it.
    pane->is_active = true;
    return pane;
}

// The active index after the tab at `removed` left a strip that now holds `count` tabs: the same
// tab when it is still there, else the nearest remaining one.
size_t ActiveAfterRemoval(size_t active, size_t removed, size_t count) {
    if (count == 0) return 0;
    // With four tabs and tab 3 active, losing tab 1 leaves a count of 3 and gives 2, the same tab
    // shifted left; losing tab 3 itself also gives 2, its left neighbour. If tab 1 is active and
    // is the one lost, the index stays 1 and names the former right neighbour.
    if (active >= count) return count - 1;
    return removed < active ? active - 1 : active;
}

}  // namespace

std::wstring LayoutTabTitle(const LayoutTab& tab) {
    if (!tab.title.empty()) return tab.title;
    const Pane* pane = tab.ActivePane();
    if (pane == nullptr) return {};
    std::wstring name = PaneTitle(*pane);
    // Counts what the layout shows, not `panes.size()`, because a tab may hold panes that its
    // layout does not show.
    const uint64_t shown =
        tab.layout_kind == kCustomLayoutKind ? ListLayoutPanes(tab).size() : PresetPaneCount(tab.layout_kind);
    if (shown <= 1) return name;
    name += L" \u00b7 ";
    name += std::to_wstring(shown);
    return name;
}

std::unique_ptr<LayoutTab> NewLayoutTab(const std::wstring& path, const Pane* source) {
    auto tab = std::make_unique<LayoutTab>();
    tab->panes.push_back(NewPaneAt(path, source));
    // The leaf gets the bare address of a pane that `panes` owns, so the pane must be in the
    // vector first and has to stay there while the tree shows it.
    tab->layout_root = MakeLeaf(tab->panes.front().get());
    tab->layout_root->ratio = 0.5f;
    tab->layout_kind = 0;
    tab->active_pane_index = 0;
    return tab;
}

// The pane object keeps its address, so layout leaves that point to it stay valid, but it takes
// the new record's `serial` and counts as another pane to lists keyed on that. `path` must not
// refer to a string inside the pane, since it is read after the record has been replaced.
void ResetPaneToPath(Pane& pane, const std::wstring& path) {
    const ui::ViewMode view_mode = pane.view_mode;
    const std::array<float, 5> column_fractions = pane.column_fractions;
    const std::array<float, 4> search_column_fractions = pane.search_column_fractions;
    const bool column_view_on = pane.column_view_on;
    std::vector<float> column_widths = std::move(pane.column_widths);
    // Moving a whole new record over the pane lets go of everything the old location held: its
    // listing, its search results and its outstanding request.
    pane = Pane();
    pane.view_mode = view_mode;
    pane.column_fractions = column_fractions;
    pane.search_column_fractions = search_column_fractions;
    pane.column_view_on = column_view_on;
    pane.column_widths = std::move(column_widths);
    pane.path = fs::ToExtendedPath(path);
    pane.loading = true;
}

void WindowTabs::EnsureTab() {
    if (!tabs.empty()) return;
    // Built by hand because NewLayoutTab would turn the empty path of This PC into "C:\" and mark
    // the pane as loading.
    auto tab = std::make_unique<LayoutTab>();
    tab->panes.push_back(std::make_unique<Pane>());
    tab->panes.front()->is_active = true;
    tab->layout_root = MakeLeaf(tab->panes.front().get());
    tab->layout_root->ratio = 0.5f;
    tabs.push_back(std::move(tab));
    active_tab = 0;
}

size_t WindowTabs::PinnedCount() const {
    size_t count = 0;
    while (count < tabs.size() && tabs[count] && tabs[count]->pinned) ++count;
    return count;
}

LayoutTab* WindowTabs::AddTab(const std::wstring& path) { return AddTabAt(tabs.size(), path); }

LayoutTab* WindowTabs::AddTabAt(size_t position, const std::wstring& path) {
    const Pane* source = nullptr;
    if (active_tab < tabs.size() && tabs[active_tab] && !tabs[active_tab]->panes.empty()) {
        source = tabs[active_tab]->ActivePane();
    }
    std::unique_ptr<LayoutTab> tab = NewLayoutTab(path, source);
    // Taken before the move empties `tab`. It stays valid when the strip grows, as the vector
    // moves only the owning pointers.
    LayoutTab* added = tab.get();
    // With two pinned tabs in a strip of five, position 0 becomes 2 and position 9 becomes 5.
    const size_t at = std::min(std::max(position, PinnedCount()), tabs.size());
    tabs.insert(tabs.begin() + Offset(at), std::move(tab));
    active_tab = at;
    return added;
}

size_t WindowTabs::InsertTab(std::unique_ptr<LayoutTab> tab, size_t position) {
    if (!tab) return active_tab;
    // Group ids are unique only within one window, so an id brought from another strip could name
    // an unrelated group here.
    tab->group_id = 0;
    const size_t pinned = PinnedCount();
    // A pinned tab may land at `pinned` itself, which extends the prefix by one; an unpinned tab
    // may go no further left than that.
    size_t at = tab->pinned ? std::min(position, pinned) : std::min(std::max(position, pinned), tabs.size());
    // Stepping over the rest of a group that the position would cut in two.
    while (at > 0 && at < tabs.size() && tabs[at - 1] && tabs[at] && tabs[at - 1]->group_id != 0 &&
           tabs[at - 1]->group_id == tabs[at]->group_id) {
        ++at;
    }
    tabs.insert(tabs.begin() + Offset(at), std::move(tab));
    active_tab = at;
    return at;
}

void WindowTabs::MoveTab(size_t from, size_t to) {
    if (from >= tabs.size() || to >= tabs.size() || from == to) return;
    const bool moved_pinned = tabs[from] && tabs[from]->pinned;
    // The leading pinned tabs other than the moved one: the border it may not cross. Counted
    // without the moved tab, which may just have been pinned or unpinned and so stand outside the
    // prefix it now belongs to.
    size_t others_pinned = 0;
    for (size_t index = 0; index < tabs.size(); ++index) {
        if (index == from) continue;
        if (!tabs[index] || !tabs[index]->pinned) break;
        ++others_pinned;
    }
    if (moved_pinned) {
        to = std::min(to, others_pinned);
    } else {
        to = std::max(to, others_pinned);
    }
    // The clamp can lead back to the start: with two pinned tabs, moving the one at 1 to 4 gives 1
    // again.
    if (to == from) return;
    // `to` is the tab's final index, so it needs no adjustment after the erase. Moving A in A B C
    // D from 0 to 2 gives B C A D; an active B at 1 lies in the shifted stretch and drops to 0.
    std::unique_ptr<LayoutTab> tab = std::move(tabs[from]);
    tabs.erase(tabs.begin() + Offset(from));
    tabs.insert(tabs.begin() + Offset(to), std::move(tab));
    size_t& active = active_tab;
    if (active == from) {
        active = to;
    } else if (from < active && active <= to) {
        --active;
    } else if (to <= active && active < from) {
        ++active;
    }
}

void WindowTabs::RemoveTab(size_t index) {
    if (index >= tabs.size() || tabs.size() < 2 || (tabs[index] && tabs[index]->pinned)) return;
    tabs.erase(tabs.begin() + Offset(index));
    active_tab = ActiveAfterRemoval(active_tab, index, tabs.size());
}

std::unique_ptr<LayoutTab> WindowTabs::DetachTab(size_t index, bool allow_last) {
    // Unlike RemoveTab, this lets pinned tabs go. With `allow_last` the strip may end up empty,
    // with `active_tab` at 0.
    if (index >= tabs.size() || (tabs.size() < 2 && !allow_last) || !tabs[index]) return nullptr;
    std::unique_ptr<LayoutTab> tab = std::move(tabs[index]);
    tabs.erase(tabs.begin() + Offset(index));
    active_tab = ActiveAfterRemoval(active_tab, index, tabs.size());
    const int32_t group = tab->group_id;
    tab->group_id = 0;
    if (group != 0) {
        // The detached tab has already left the strip, so only the remaining members keep the
        // group alive.
        const bool still_used = std::any_of(tabs.begin(), tabs.end(), [group](const std::unique_ptr<LayoutTab>& other) {
            return other && other->group_id == group;
        });
        if (!still_used) std::erase_if(groups, [group](const TabGroup& g) { return g.id == group; });
    }
    return tab;
}

void WindowTabs::SetActive(size_t index) {
    if (index < tabs.size()) active_tab = index;
}

void WindowTabs::RegroupTabs() {
    // Remembered by address, because the partitions below change positions but not the tabs
    // themselves.
    const LayoutTab* active = active_tab < tabs.size() ? tabs[active_tab].get() : nullptr;
    auto group_of = [](const std::unique_ptr<LayoutTab>& tab) { return tab ? tab->group_id : 0; };
    std::vector<int32_t> order;
    for (const std::unique_ptr<LayoutTab>& tab : tabs) {
        const int32_t group = group_of(tab);
        if (group != 0 && std::find(order.begin(), order.end(), group) == order.end()) order.push_back(group);
    }
    // Going by first appearance keeps finished groups whole: a later group starts behind their
    // runs, so its partition does not reach them.
    for (const int32_t group : order) {
        size_t first = 0;
        while (first < tabs.size() && group_of(tabs[first]) != group) ++first;
        size_t run_end = first;
        while (run_end < tabs.size() && group_of(tabs[run_end]) == group) ++run_end;
        size_t last = tabs.size();
        while (last > run_end && group_of(tabs[last - 1]) != group) --last;
        // Members further right than the first run: gather them behind it, the tabs between
        // keeping their order after the group.
        if (last <= run_end) continue;
        // Group ids 1, 0, 1, 2, 1 become 1, 1, 1, 0, 2. The partition must be stable, or members
        // and bystanders would lose their order.
        std::stable_partition(tabs.begin() + Offset(first), tabs.begin() + Offset(last),
                              [&](const std::unique_ptr<LayoutTab>& tab) { return group_of(tab) == group; });
    }
    if (active == nullptr) return;
    for (size_t index = 0; index < tabs.size(); ++index) {
        if (tabs[index].get() == active) active_tab = index;
    }
}

bool WindowTabs::SetTabGroup(size_t index, int32_t group) {
    if (index >= tabs.size() || !tabs[index]) return false;
    if (group != 0 && tabs[index]->pinned) return false;
    if (group != 0 && std::none_of(groups.begin(), groups.end(), [group](const TabGroup& g) { return g.id == group; })) {
        return false;
    }
    tabs[index]->group_id = group;
    // Also needed when a tab leaves its group: taking the middle one out of 4, 4, 4 gives 4, 0, 4,
    // which becomes 4, 4, 0.
    RegroupTabs();
    return true;
}

int32_t WindowTabs::EnsureGroup(const GroupSessionSnapshot& saved) {
    for (TabGroup& group : groups) {
        if (group.id == saved.id && group.name == saved.name && group.color == saved.color) {
            group.collapsed = false;
            return group.id;
        }
    }
    const bool taken = std::any_of(groups.begin(), groups.end(), [&saved](const TabGroup& g) { return g.id == saved.id; });
    int32_t id = saved.id;
    if (taken) {
        id = next_group_id;
        next_group_id = id + 1;
    } else {
        // Raises the counter past the adopted id so that it is not handed out again: with a
        // counter of 3, adopting id 7 makes the next one 8.
        next_group_id = std::max(next_group_id, saved.id + 1);
    }
    groups.push_back(TabGroup{id, saved.name, saved.color, false});
    return id;
}

}  // namespace quorl::app

namespace quorl {

std::wstring PaneTitle(const app::Tab& pane) {
    return !pane.title_override.empty() ? pane.title_override : LocationDisplayName(pane.path);
}

}  // namespace quorl
