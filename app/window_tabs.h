#pragma once

// The tabs of a main window: layout tabs, each a split tree of panes, and the tab groups.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/pane_layout.h"
#include "fs/dir_entry.h"

namespace quorl::app {

struct LayoutTabSnapshot;
struct GroupSessionSnapshot;

// The browsing state of one file pane: where it is, what it lists and the bookkeeping of the
// request that is on its way. Code that walks the panes of a layout tab calls it a Pane, code
// that navigates or selects calls it a Tab; it is one type. Every pane lives on the heap, owned by
// its layout tab, and is touched on the UI thread only.
struct Tab {
    // Current location: a folder path, a "quorl:" location, or empty for This PC. The pane's
    // first text member, which the session code relies on.
    std::wstring path;
    // Focused row, -1 for none.
    int32_t caret = -1;
    // Sort of the listing: column 0 name, 1 modified, 2 type, 3 size, 4 path, 5 created,
    // 6 accessed; direction 0 ascending, 1 descending.
    int32_t sort_column = 0;
    int32_t sort_direction = 0;
    // Replaces the automatic pane title when not empty.
    std::wstring title_override;
    // Heading and body of the information banner over the rows.
    std::wstring banner_title;
    std::wstring banner_text;
    // The pane's network folder does not answer; it shows its last snapshot read-only.
    bool offline = false;
    // Status line of a virtual location or of an offline folder.
    std::wstring status_text;
    // A listing (or search answer) for `path` is outstanding.
    bool loading = false;
    // Generation of the outstanding listing or search request; 0 when none.
    uint64_t requested_generation = 0;
    // The installed listing, shared and immutable; null when none is installed.
    ListingSnapshot listing;
    // The `path` for which `listing` was installed; empty exactly when `listing` is null.
    std::wstring listing_path;
    // Owner id of every search request of this pane, given on its first search; 0 before.
    uint64_t search_session_id = 0;
    // Id of the outstanding search request; 0 when none.
    uint64_t search_request_id = 0;
    // Full path of the focused row, to be focused again once a re-run search answers.
    std::wstring restore_path;
    // Set only for the focused pane of its layout tab.
    bool is_active = false;
    // Set only for the window's target pane.
    bool is_current = false;

    // The number of rows: the entries of the installed listing, 0 without one.
    uint64_t RowCount() const { return listing ? listing->size() : 0; }

    // A copy of the entry of a row; an empty entry for a row that does not exist.
    fs::DirEntry EntryAt(uint64_t row) const {
        if (listing && row < listing->size()) return (*listing)[row];
        return {};
    }

    // Installs a listing (null removes it); `listing_path` follows so the two always agree.
    void SetListing(ListingSnapshot snapshot) {
        listing = std::move(snapshot);
        listing_path = listing ? path : std::wstring();
    }
};
using Pane = Tab;

// Called for every pane that a restore makes, with the location the pane is to load; may be empty.
using PaneLoader = std::function<void(Tab&, const std::wstring&)>;

// A number that names a layout tab for the whole run of the process. Unlike the tab's address,
// which the next tab made may take over once the tab is freed, it is never given out twice.
inline uint64_t NextLayoutTabSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

struct LayoutTab {
    // The tab's custom title; empty for the automatic one.
    std::wstring title;
    bool pinned = false;
    uint64_t groupId = 0;  // 0: no group
    // 0 to 4: a preset layout; 5: a custom split tree.
    int32_t layout_kind = 0;
    // A pane may be held here without being shown by the tree.
    std::vector<std::unique_ptr<Pane>> panes;
    // Its leaves point to panes held in `panes`.
    std::unique_ptr<PaneLayoutNode> layout_root;
    // Index into `panes` of the pane with the focus inside this tab; may be out of range, readers
    // clamp it.
    int32_t active_pane_index = 0;
    // Index into `panes` of the window's target pane, or -1.
    int32_t target_pane_index = -1;
    // Folder compare of the two panes is on, and shows only differing rows.
    bool compare_folders = false;
    bool compare_only_differences = false;

    // The active pane (index clamped to the panes), null without panes.
    Pane* ActivePane() const {
        if (panes.empty()) return nullptr;
        const int64_t last = static_cast<int64_t>(panes.size()) - 1;
        const int64_t index = active_pane_index < 0 ? 0 : std::min<int64_t>(active_pane_index, last);
        return panes[static_cast<size_t>(index)].get();
    }

    // Rebuilds the tree as the preset of the layout kind over the panes it should show; a custom
    // tree stays while every pane it shows is still held.
    void SyncLayout();
    // Reorders the panes: first those of `order` (taken from `handed_over` or from `panes`), then
    // the remaining ones; panes handed over but not named are destroyed. The focus goes to
    // `focus`, or stays on the focused pane when null, and the target pane stays the target.
    void AdoptPanes(const std::vector<Pane*>& order, std::vector<std::unique_ptr<Pane>> handed_over, Pane* focus);
    bool CanAbsorb(const LayoutTab& other) const;
    bool CanInsertAtTarget(const SplitDropPlan& plan, uint64_t added_count) const;
    bool CanMergeTab(const LayoutTab& other, const SplitDropPlan& plan) const;
    // Takes over the other tab's panes as the plan says; the other tab is consumed also when the
    // merge is refused.
    bool MergeTab(std::unique_ptr<LayoutTab> other, const SplitDropPlan& plan);

    // Kept when the tab moves to another window.
    uint64_t serial = NextLayoutTabSerial();
};

struct TabGroup {
    uint64_t id = 0;  // never 0
    std::wstring name;
    int32_t color = 0;
    bool collapsed = false;
};

struct WindowTabs {
    // Entries may be null while a tab moves between windows.
    std::vector<std::unique_ptr<LayoutTab>> tabs;
    size_t activeIndex = 0;
    std::vector<TabGroup> groups;
    uint64_t nextGroupId = 1;

    // Gives a window without tabs its first layout tab with one pane, at This PC until a location
    // is loaded; the active index then points at it.
    void EnsureTab() {
        for (const std::unique_ptr<LayoutTab>& tab : tabs) {
            if (tab) return;
        }
        tabs.clear();
        auto tab = std::make_unique<LayoutTab>();
        tab->panes.push_back(std::make_unique<Pane>());
        tabs.push_back(std::move(tab));
        activeIndex = 0;
    }

    // The active layout tab (index clamped to the strip), null when the strip has none.
    LayoutTab* ActiveTab() const {
        if (tabs.empty()) return nullptr;
        return tabs[activeIndex < tabs.size() ? activeIndex : tabs.size() - 1].get();
    }

    // Replaces the whole strip with the snapshots: groups with a positive id not seen before, then
    // one layout tab per snapshot (a group id that names no restored group becomes 0), and one tab
    // with one pane that loads nothing when no snapshot is given. The active index falls back to 0
    // when it is out of range. Defined with the tab snapshots.
    void RestoreFromSnapshots(const std::vector<LayoutTabSnapshot>& tabs, const std::vector<GroupSessionSnapshot>& groups,
                              int32_t active, const PaneLoader& loader);

    // Every pane of every layout tab, tabs in strip order and panes in layout order; null
    // entries are skipped.
    std::vector<Pane*> Panes() const {
        std::vector<Pane*> all;
        for (const std::unique_ptr<LayoutTab>& tab : tabs) {
            if (!tab) continue;
            for (const std::unique_ptr<Pane>& pane : tab->panes) {
                if (pane) all.push_back(pane.get());
            }
        }
        return all;
    }
};

}  // namespace quorl::app
