/*
 * Turns tabs that are about to close into snapshots on a list shared by the windows, and later
 * rebuilds tabs from them. RememberClosedTabs must run while the tabs still stand in the strip,
 * because it reads each one by its index. ReopenClosedTabs cuts the newest batch off the end of
 * that list and hands it to RestoreInto, which first places the tabs in the strip and only then
 * starts loading their locations.
 */
#include "app/panes/window_ops/closed_tabs.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/network_probe_queue.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/settings/window_ops/tab_restore.h"
#include "app/window/tray_icon.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_session.h"
#include "common/fill_text.h"
#include "core/ui_language.h"

namespace quorl {

namespace {

constexpr int32_t kTabsClosedIconKind = 2;
constexpr size_t kTabsClosedTitleCapacity = 96;

// Copies the group's name, colour and collapsed state, so that the group can be made again after
// it has left the strip. An unknown id gives the same empty snapshot as id 0, which RestoreInto
// reads as "no group".
app::GroupSessionSnapshot GroupOf(const app::WindowTabs& tabs, int32_t id) {
    if (id == 0) return {};
    for (const app::TabGroup& group : tabs.groups) {
        if (group.id == id) return {group.id, group.name, group.color, group.collapsed};
    }
    return {};
}

void ShowTabsClosedNotice(AppState& state, size_t count) {
    const std::wstring title =
        FillText(ui::LocalizedString(kTabsClosedStringId), {std::to_wstring(count)}, kTabsClosedTitleCapacity);
    std::vector<ui::ToastAction> actions;
    actions.push_back({ui::LocalizedString(kRestoreStringId), AppMessage::ReopenClosedTabs});
    state.toast.ShowActions(state.hwnd, kTabsClosedIconKind, title, std::wstring(), std::move(actions),
                            L"Ctrl+Shift+T", kTabsClosedNoticeMs);
    InvalidateRect(state.hwnd, nullptr, FALSE);
}

}  // namespace

void RememberClosedTabs(AppState& state, const std::vector<uint64_t>& indices) {
    std::vector<uint64_t> ordered = indices;
    std::sort(ordered.begin(), ordered.end());
    // A repeated index would otherwise count twice against the remaining tabs and record the same
    // tab twice.
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());

    // The number is only stored once something has been recorded, so a call that records nothing
    // neither uses up a batch number nor hides a notice.
    const uint64_t batch = state.shared.closed_sequence + 1;
    const app::WindowTabs& strip = state.tabs;
    uint64_t remaining = strip.tabs.size();
    std::vector<app::ClosedTab> records;
    for (const uint64_t index : ordered) {
        // One tab always stays open, so the last one is never recorded as closing.
        if (remaining <= 1) break;
        if (index >= strip.tabs.size()) continue;
        const app::LayoutTab* tab = strip.tabs[static_cast<size_t>(index)].get();
        if (tab == nullptr || tab->pinned) continue;
        // Counted before the settings check, because a settings page closes too even though it is
        // not recorded. With three ordinary tabs and indices 0, 1 and 2, the count falls from 3 to
        // 1 and index 2 is left out.
        --remaining;
        // The settings page is reached from the menu at any time; reopening it would only add a
        // second copy.
        if (IsSettingsTab(tab->ActivePane())) continue;
        app::ClosedTab record;
        record.snapshot = app::SnapshotLayoutTab(*tab);
        record.index = index;
        record.window = state.hwnd;
        record.group = GroupOf(strip, tab->group_id);
        record.batch = batch;
        records.push_back(std::move(record));
    }
    if (records.empty()) return;

    DismissNotices(state, AppMessage::ReopenClosedTabs);
    state.shared.closed_sequence = batch;
    // The tabs close from the highest index down, and the list keeps that order.
    const size_t recorded = records.size();
    std::deque<app::ClosedTab>& list = state.shared.closed_tabs;
    // Indices 1, 3 and 5 are appended as 5, 3, 1. The trim below takes from the front, so older
    // batches go first, and a single batch above the limit loses its highest indices.
    for (auto record = records.rbegin(); record != records.rend(); ++record) list.push_back(std::move(*record));
    while (list.size() > kClosedTabLimit) list.pop_front();
    if (recorded > 1 && state.hwnd != nullptr) ShowTabsClosedNotice(state, recorded);
}

void ReopenClosedTabs(AppState& state) {
    std::deque<app::ClosedTab>& list = state.shared.closed_tabs;
    if (list.empty()) return;
    // A batch is appended in one go, so its records are neighbours at the end of the list. With
    // batches 4, 5, 5 the walk back stops at the first 5 and leaves 4 for the next call.
    const uint64_t batch = list.back().batch;
    auto start = list.end();
    while (start != list.begin() && std::prev(start)->batch == batch) --start;
    std::vector<app::ClosedTab> records(std::make_move_iterator(start), std::make_move_iterator(list.end()));
    list.erase(start, list.end());
    DismissNotices(state, AppMessage::ReopenClosedTabs);
    RestoreInto(state, std::move(records));
}

void RestoreInto(AppState& state, std::vector<app::ClosedTab> records) {
    if (records.empty()) return;
    AppState* destination = &state;
    // The first record's window decides for the whole batch. The handle must exist and also be
    // registered here, since Windows can reuse the handle of a destroyed window.
    if (HWND window = records.front().window; window != nullptr && IsWindow(window)) {
        if (AppState* registered = state.shared.windows.Find(window); registered != nullptr) destination = registered;
    }
    AppState& target = *destination;
    RememberActiveTabIndices(target);

    // Ascending order makes each saved index fit again. If B and D closed out of A B C D E,
    // putting B at 1 gives A B C E, and D at 3 then lands between C and E.
    std::stable_sort(records.begin(), records.end(),
                     [](const app::ClosedTab& a, const app::ClosedTab& b) { return a.index < b.index; });
    // The loads start once every tab stands in the strip, so that panes of one folder can share one
    // listing request.
    std::vector<std::pair<app::Pane*, std::wstring>> loads;
    const app::PaneLoader loader = [&loads](app::Pane& pane, const std::wstring& location) {
        loads.emplace_back(&pane, location);
    };
    const app::LayoutTab* leftmost = nullptr;
    for (const app::ClosedTab& record : records) {
        auto tab = std::make_unique<app::LayoutTab>();
        app::RestoreLayoutTab(*tab, record.snapshot, loader);
        tab->SyncLayout();
        if (tab->layout_root && !record.snapshot.split_ratios.empty()) {
            tab->layout_root->ApplyRatios(record.snapshot.split_ratios);
        }
        // The raw pointer is taken before the strip becomes the owner; the group and the
        // activation below still need it.
        app::LayoutTab* placed = tab.get();
        target.tabs.InsertTab(std::move(tab), static_cast<size_t>(record.index));
        if (record.group.id > 0) placed->group_id = target.tabs.EnsureGroup(record.group);
        if (leftmost == nullptr) leftmost = placed;
    }
    target.tabs.RegroupTabs();
    // The tab is looked up by pointer, because regrouping may have moved it away from the index it
    // was inserted at.
    for (size_t index = 0; index < target.tabs.tabs.size(); ++index) {
        if (target.tabs.tabs[index].get() == leftmost) target.tabs.SetActive(index);
    }
    for (auto& [pane, location] : loads) {
        PrefetchNetworkFolder(target, location);
        LoadTabLocation(target, *pane, location, 1);
    }
    SyncActiveTab(target);
    if (target.hwnd != nullptr) InvalidateRect(target.hwnd, nullptr, FALSE);
    if (&target != &state) RevealWindow(target);
}

}  // namespace quorl
