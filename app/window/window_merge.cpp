/*
 * Moves the tabs of one main window into another, destroys the emptied window and keeps enough to
 * undo it. MergeWindow does the work for a single source, and both MergeWindowInto and
 * MergeWindowsInto pass its records to OfferWindowMergeUndo, which stores them in the target.
 * UndoWindowMerges takes them out again and has RestoreMergedWindow create a window for a record.
 * MoveMergedTabsBack serves that undo as well as the rollback of a merge that stopped halfway.
 * Records hold tabs as plain pointers that serve only as identities: a tab is looked up in a strip
 * by address and reached through the strip's own entry.
 */
#include "app/window/window_merge.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/panes/window_ops/tab_moves.h"
#include "app/window/window_rects.h"
#include "app/window/window_registry.h"
#include "common/fill_text.h"
#include "core/ui_language.h"

namespace quorl {

namespace {

constexpr int32_t kTextWindowsMerged = 2585;
constexpr int32_t kTextUndo = 2643;
constexpr int32_t kTextCountMerged = 2645;
constexpr int32_t kMergeToastIcon = 3;
constexpr uint32_t kMergeToastLifeMs = 6000;
constexpr size_t kToastTitleCapacity = 160;

// Returns the strip's size when the tab is not there. A null argument matches an empty slot, so
// callers that may hold null have to test for it themselves.
size_t IndexOf(const app::WindowTabs& tabs, const app::LayoutTab* tab) {
    for (size_t index = 0; index < tabs.tabs.size(); ++index) {
        if (tabs.tabs[index].get() == tab) return index;
    }
    return tabs.tabs.size();
}

bool Holds(const app::WindowTabs& tabs, const app::LayoutTab* tab) { return IndexOf(tabs, tab) < tabs.tabs.size(); }

// Empty slots are not counted: a strip can have entries and still hold no tab.
size_t LiveTabs(const AppState& state) {
    return static_cast<size_t>(std::count_if(state.tabs.tabs.begin(), state.tabs.tabs.end(),
                                             [](const std::unique_ptr<app::LayoutTab>& tab) { return tab != nullptr; }));
}

bool HasGroupTab(const app::WindowTabs& tabs, int32_t id) {
    return std::any_of(tabs.tabs.begin(), tabs.tabs.end(),
                       [&](const std::unique_ptr<app::LayoutTab>& tab) { return tab && tab->group_id == id; });
}

// Drops every group whose id is one of `added` and that holds no tab, keeping the order of the
// others.
void RemoveEmptyAddedGroups(app::WindowTabs& tabs, const std::vector<int32_t>& added) {
    std::erase_if(tabs.groups, [&](const app::TabGroup& group) {
        return std::find(added.begin(), added.end(), group.id) != added.end() && !HasGroupTab(tabs, group.id);
    });
}

void ShowAgain(HWND window, int command) {
    if (window != nullptr && IsWindow(window)) ShowWindow(window, command);
}

}  // namespace

WindowMergeRecord MoveWindowTabsInto(AppState& source, AppState& target, size_t position) {
    WindowMergeRecord record;
    if (&source == &target) return record;
    // Groups and active index are copied before the first move, since moving tabs out changes both
    // the strip and the tabs' group ids.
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
        // The two windows number their groups independently, so the copies take fresh ids. With
        // source groups 1 and 2 and a target counter of 5, the copies become 5 and 6 and the
        // counter ends at 7.
        copy.id = target.tabs.next_group_id++;
        target.tabs.groups.push_back(copy);
        new_ids.emplace_back(group.id, copy.id);
        record.addedGroupIds.push_back(copy.id);
    }

    const auto& strip = target.tabs.tabs;
    const size_t count = strip.size();
    size_t pinned = 0;
    while (pinned < count && strip[pinned] && strip[pinned]->pinned) ++pinned;
    // Limits the position to the end of the strip and keeps it behind the pinned tabs. With 2
    // pinned tabs out of 6, position 9 becomes 6 and position 1 becomes 2.
    size_t unpinned_at = std::max(std::min(position, count), pinned);
    // A group of the target stays together: the unpinned tabs go in after it.
    while (unpinned_at >= 1 && unpinned_at + 1 <= count && strip[unpinned_at - 1] && strip[unpinned_at] &&
           strip[unpinned_at - 1]->group_id != 0 && strip[unpinned_at]->group_id == strip[unpinned_at - 1]->group_id) {
        // With one group at slots 2 to 4 of a longer strip, a position of 3 moves on to 4 and then
        // to 5, the first slot past the group.
        ++unpinned_at;
    }
    // Pinned tabs go in among the pinned ones and advance this index as they land. With one pinned
    // tab out of three and position 3, a source of pinned A, then B and C, is inserted at 1, 4 and
    // 5.
    size_t pinned_at = std::min(pinned, position);

    for (size_t k = 0; k < record.movedTabs.size() && !source.tabs.tabs.empty(); ++k) {
        // Empty slots in front are not tabs; the first real tab is the next to move.
        size_t first = 0;
        while (first < source.tabs.tabs.size() && !source.tabs.tabs[first]) ++first;
        if (first == source.tabs.tabs.size()) break;
        const app::LayoutTab* tab = source.tabs.tabs[first].get();
        // The front tab has to be the one recorded for this step, or pointers and group ids would
        // no longer pair up. Leaving the loop early reports nothing here; MergeWindow notices it
        // by the tabs still in the source.
        if (tab != record.movedTabs[k]) break;
        const bool is_pinned = tab->pinned;
        // Every tab moved before this one, pinned or not, stands in front of the unpinned insertion
        // point, so the k-th tab goes k places further.
        const size_t at = is_pinned ? pinned_at : unpinned_at + k;
        // The move takes the tab out of its group; it joins the copy of that group in the target.
        if (!MoveTabToWindow(source, first, target, at, true)) break;
        // Looked up again by address, so that the group id is set on the right tab wherever the
        // move has put it.
        const size_t landed = IndexOf(target.tabs, tab);
        if (landed == target.tabs.tabs.size()) break;
        app::LayoutTab& moved = *target.tabs.tabs[landed];
        const int32_t source_group = record.sourceGroupIds[k];
        for (const auto& [old_id, new_id] : new_ids) {
            // Group id 0 means no group, so an ungrouped tab gets no new id.
            if (source_group == old_id && old_id != 0) {
                moved.group_id = new_id;
                break;
            }
        }
        if (is_pinned) ++pinned_at;
    }

    // The groups were copied before it was known which of them would receive tabs, so unused
    // copies go now, also after a loop that stopped early.
    RemoveEmptyAddedGroups(target.tabs, record.addedGroupIds);
    target.tabs.RegroupTabs();
    SyncActiveTab(target);

    if (record.activeIndex < record.movedTabs.size()) ActivateMovedTab(target, record.movedTabs[record.activeIndex]);
    return record;
}

void ActivateMovedTab(AppState& state, const app::LayoutTab* tab) {
    const size_t index = IndexOf(state.tabs, tab);
    // The null test matters, because IndexOf would match null with an empty slot. A tab that is
    // not in this window leaves the active tab as it is.
    if (tab == nullptr || index == state.tabs.tabs.size()) return;
    RememberActiveTabIndices(state);
    state.tabs.SetActive(index);
    SyncActiveTab(state);
    ResumeShownFolders(state);
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

// Works in three passes: move the tabs, bring back missing groups, then hand out the old group
// ids. The result counts the record's tabs that stand in the destination at the end, including
// those that were there before the call.
size_t MoveMergedTabsBack(AppState& holder, AppState& destination, const WindowMergeRecord& record) {
    if (&holder == &destination) return 0;
    for (app::LayoutTab* tab : record.movedTabs) {
        // A tab that has left the holder since the merge is no longer the record's to take back.
        if (tab == nullptr) continue;
        const size_t at = IndexOf(holder.tabs, tab);
        if (at == holder.tabs.tabs.size() || Holds(destination.tabs, tab)) continue;
        // Appending keeps the tabs in their recorded order.
        MoveTabToWindow(holder, at, destination, destination.tabs.tabs.size(), false);
    }

    for (const app::TabGroup& group : record.groups) {
        const bool present = std::any_of(destination.tabs.groups.begin(), destination.tabs.groups.end(),
                                         [&](const app::TabGroup& own) { return own.id == group.id; });
        // A group that the destination still has, as in a rollback, is left alone. A missing one
        // returns under its old id, but only if one of its recorded tabs has arrived.
        if (present) continue;
        bool wanted = false;
        for (size_t i = 0; i < record.movedTabs.size() && !wanted; ++i) {
            wanted = record.sourceGroupIds[i] == group.id && Holds(destination.tabs, record.movedTabs[i]);
        }
        if (!wanted) continue;
        destination.tabs.groups.push_back(group);
        // Keeps the counter above the restored id, so that a group made later cannot share it:
        // restoring id 7 with a counter of 1 raises the counter to 8.
        destination.tabs.next_group_id = std::max(destination.tabs.next_group_id, group.id + 1);
    }

    size_t standing = 0;
    for (size_t i = 0; i < record.movedTabs.size(); ++i) {
        const size_t at = IndexOf(destination.tabs, record.movedTabs[i]);
        if (at == destination.tabs.tabs.size()) continue;
        ++standing;
        // A tab rejoins its group where the destination has it: a group copied back just now, or,
        // when a failed merge moves tabs back into their own window, the group they never left.
        const int32_t id = record.sourceGroupIds[i];
        const bool known = std::any_of(destination.tabs.groups.begin(), destination.tabs.groups.end(),
                                       [&](const app::TabGroup& group) { return group.id == id; });
        if (id != 0 && known) destination.tabs.tabs[at]->group_id = id;
    }
    // Copies made for the merge leave the holder once they are empty. One that has gained another
    // tab since then still has a member and stays.
    RemoveEmptyAddedGroups(holder.tabs, record.addedGroupIds);
    destination.tabs.RegroupTabs();
    SyncActiveTab(destination);
    if (record.activeIndex < record.movedTabs.size()) {
        ActivateMovedTab(destination, record.movedTabs[record.activeIndex]);
    }
    return standing;
}

std::optional<WindowMergeRecord> MergeWindow(AppState& source, AppState& target, size_t position,
                                             const WINDOWPLACEMENT& placement) {
    // A window without live tabs is refused before anything is hidden or moved.
    if (&source == &target || LiveTabs(source) == 0) return std::nullopt;

    WindowRestoreRecord window;
    // rcNormalPosition is in workspace coordinates, which leave out the taskbar and docked bars,
    // so it is converted to screen coordinates. Everything in this block is read while the source
    // still has its tabs, because the title comes from its active tab.
    window.rect = WorkspaceRectToScreen(placement.rcNormalPosition);
    window.maximized = placement.showCmd == SW_SHOWMAXIMIZED;
    window.chrome = CaptureWindowChromeState(source);
    window.windowName = source.windowName;
    window.windowColor = source.windowColor;
    window.title = ActiveTabTitle(source);

    ShowAgain(source.hwnd, SW_HIDE);
    WindowMergeRecord record = MoveWindowTabsInto(source, target, position);
    // Success is judged by the source being empty, and the window's details join the record only
    // then.
    if (LiveTabs(source) == 0) {
        record.window = std::move(window);
        // The state outlives its window until the host window reaps it.
        if (source.hwnd != nullptr && IsWindow(source.hwnd)) DestroyWindow(source.hwnd);
        return record;
    }
    // Some tab would not move: everything goes back, and the groups added for the move leave the
    // target with them.
    MoveMergedTabsBack(target, source, record);
    ShowAgain(source.hwnd, SW_SHOWNORMAL);
    return std::nullopt;
}

bool MergeWindowInto(AppState& source, AppState& target, size_t position, const WINDOWPLACEMENT& placement) {
    std::optional<WindowMergeRecord> record = MergeWindow(source, target, position, placement);
    if (!record) return false;
    std::vector<WindowMergeRecord> records;
    records.push_back(std::move(*record));
    OfferWindowMergeUndo(target, std::move(records));
    if (target.hwnd != nullptr) SetForegroundWindow(target.hwnd);
    return true;
}

size_t MergeWindowsInto(const std::vector<HWND>& windows, AppState& target) {
    std::vector<WindowMergeRecord> records;
    for (const HWND handle : windows) {
        // Handles are resolved one at a time, when their turn comes. A handle that is no longer
        // registered, or that is the target itself, is passed over.
        AppState* source = FindRegisteredWindow(handle);
        if (source == nullptr || source == &target) continue;
        WINDOWPLACEMENT placement{};
        // GetWindowPlacement requires the structure's length to be set beforehand.
        placement.length = sizeof(placement);
        GetWindowPlacement(handle, &placement);
        // The end of the strip is read anew for each window, so the tabs of later windows follow
        // those of earlier ones.
        std::optional<WindowMergeRecord> record = MergeWindow(*source, target, target.tabs.tabs.size(), placement);
        if (record) records.push_back(std::move(*record));
    }
    const size_t merged = records.size();
    if (merged > 0) OfferWindowMergeUndo(target, std::move(records));
    return merged;
}

void OfferWindowMergeUndo(AppState& target, std::vector<WindowMergeRecord> records) {
    std::wstring title = ui::LocalizedString(kTextWindowsMerged);
    std::wstring message;
    if (records.size() == 1 && records.front().window) {
        message = records.front().window->title;
    } else if (records.size() > 1) {
        title = FillText(ui::LocalizedString(kTextCountMerged), {std::to_wstring(records.size())}, kToastTitleCapacity);
    }
    // Replaces the records of an earlier merge, so only the latest merge or batch can be undone.
    // They are stored even when the target has no window to show the toast in.
    target.mergeUndoRecords = std::move(records);
    if (target.hwnd == nullptr) return;
    std::vector<ui::ToastAction> actions;
    actions.push_back({ui::LocalizedString(kTextUndo), AppMessage::UndoWindowMerge});
    target.toast.ShowActions(target.hwnd, kMergeToastIcon, std::move(title), std::move(message), std::move(actions), {},
                             kMergeToastLifeMs);
}

HWND RestoreMergedWindow(AppState& holder, const WindowMergeRecord& record) {
    if (record.movedTabs.empty()) return nullptr;
    size_t index = holder.tabs.tabs.size();
    for (const app::LayoutTab* tab : record.movedTabs) {
        if (tab == nullptr) continue;
        index = IndexOf(holder.tabs, tab);
        if (index < holder.tabs.tabs.size()) break;
    }
    // The holder has to keep at least one tab, so with a single live tab no window is made. The
    // same exit is taken when none of the recorded tabs is left in the holder.
    if (index >= holder.tabs.tabs.size() || LiveTabs(holder) < 2) return nullptr;

    NewWindowRequest request;
    if (record.window) request.window = *record.window;
    // The new window starts from the path of the active pane in the first recorded tab still
    // present.
    if (const app::Pane* pane = holder.tabs.tabs[index]->ActivePane(); pane != nullptr) request.start_path = pane->path;
    request.source_window = &holder;
    request.source_tab = index;
    const HWND made = CreateBrowserWindow(holder, request);
    if (made == nullptr) return nullptr;
    AppState* restored = FindRegisteredWindow(made);
    if (restored == nullptr) return nullptr;
    // Brings over the remaining tabs, the groups and the active tab, once the new window is
    // registered and its state can be found.
    MoveMergedTabsBack(holder, *restored, record);
    return made;
}

void UndoWindowMerges(AppState& target) {
    // The records leave the target before windows are made, so a repeated undo finds none.
    std::vector<WindowMergeRecord> records = std::move(target.mergeUndoRecords);
    target.mergeUndoRecords.clear();
    HWND last = nullptr;
    // Goes from the last merge to the first, so the window that ends up in front is the earliest
    // merged one that could be restored.
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        if (const HWND made = RestoreMergedWindow(target, *record); made != nullptr) last = made;
    }
    if (last != nullptr) SetForegroundWindow(last);
}

}  // namespace quorl
