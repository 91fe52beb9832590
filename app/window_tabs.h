#pragma once

// The tabs of a main window: layout tabs, each a split tree of panes, and the tab groups.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/pane_layout.h"
#include "fs/dir_entry.h"
#include "index/content_result_store.h"
#include "ui/pane_view.h"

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
    // Fixed end of a range selection, -1 for none.
    int32_t anchor = -1;
    // Every shown row is selected; `selected_rows` is then empty, so selecting a folder of a
    // million entries costs nothing.
    bool select_all = false;
    std::unordered_set<int32_t> selected_rows;
    // Scroll offsets of the item area.
    float scroll_y = 0.0f;
    float scroll_x = 0.0f;
    ui::ViewMode view_mode = ui::ViewMode::kDetails;
    // Grows whenever what the pane lists or how it shows it changes; pending selections and
    // cached views are stamped with it.
    uint64_t view_serial = 1;
    // Sort of the listing: column 0 name, 1 modified, 2 type, 3 size, 4 path, 5 created,
    // 6 accessed; direction 0 ascending, 1 descending.
    int32_t sort_column = 0;
    int32_t sort_direction = 0;
    // Relative widths of the details columns and of the search-result columns.
    std::array<float, 5> column_fractions{};
    std::array<float, 4> search_column_fractions{};
    // Text of the pane's filter: a name pattern and "#" tag terms.
    std::wstring filter_text;
    // Column view (the ancestor folders as columns left of the list) and its column widths.
    bool column_view = false;
    std::vector<float> column_view_widths;
    // Replaces the automatic pane title when not empty.
    std::wstring title_override;
    // Heading and body of the information banner over the rows.
    std::wstring banner_title;
    std::wstring banner_text;
    // The pane's network folder does not answer; it shows its last snapshot read-only.
    bool offline = false;
    // Show entries with the hidden attribute, and also those that are hidden and system.
    bool show_hidden = false;
    bool show_protected_os_files = false;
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
    // Set while the pane shows content-search results; its rows are then the store's visible rows.
    std::shared_ptr<index::ContentResultStore> content_results;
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
    // Path of the caret row among content results.
    std::wstring caret_content_path;
    // The content store's view generation that the selected rows refer to, and the paths of the
    // selected content-result rows (empty when there are too many or a row is not loaded yet).
    uint64_t selected_paths_generation = 0;
    std::vector<std::wstring> selected_content_paths;
    // Counts every selection change; caches keyed on it are rebuilt only when it moves.
    uint64_t selection_generation = 0;
    // Key and totals of the selection statistics, so that drawing a frame does not walk the listing.
    mutable uint64_t stats_generation = UINT64_MAX;
    mutable const std::vector<fs::DirEntry>* stats_listing = nullptr;
    mutable uint64_t stats_row_count = 0;
    mutable int32_t stats_selected_count = -1;
    mutable uint64_t stats_bytes = 0;
    mutable int32_t stats_files = 0;
    mutable int32_t stats_folders = 0;
    // Content-result rows resolved for a select-all, by row; read by EntryAt.
    std::map<uint64_t, index::ContentResultStore::Row> content_selection_rows;
    bool content_selection_ready = false;
    uint64_t content_selection_row_count = 0;
    // The installed listing is only kept on screen (for example while a search over the folder
    // runs); the pane has no rows while it is set.
    bool placeholder = false;
    // Folder compare: one status per listing entry (0 same, 1 only here, 2 newer, 3 older,
    // 4 different), the counts of visible entries per status, and whether only the differing
    // rows are shown, with the cached rows of that view and their keys.
    std::shared_ptr<const std::vector<uint8_t>> compare_status;
    std::array<int32_t, 5> compare_counts{};
    bool compare_differences_only = false;
    std::shared_ptr<const std::vector<int32_t>> compare_rows_source;
    std::shared_ptr<const std::vector<uint8_t>> compare_rows_status;
    std::shared_ptr<const std::vector<int32_t>> compare_rows;
    // `selection_generation` right after the last reset by loading a location: equal to it with
    // caret -1, the user has selected nothing since the location loaded.
    uint64_t selection_reset_generation = UINT64_MAX;

    // The number of rows, not clamped: the resolved select-all count of content results, else the
    // store's visible count, else the entries of the listing, else 0.
    uint64_t RowCount() const {
        if (content_selection_ready && select_all) return content_selection_row_count;
        if (content_results) return content_results->VisibleCount();
        return listing ? listing->size() : 0;
    }

    // 0 while `placeholder` is set, else RowCount limited to the range of a row number.
    int32_t RowCountClamped() const {
        if (placeholder) return 0;
        const uint64_t count = RowCount();
        return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
    }

    // A copy of the entry of a row. A content row that the store has not loaded yet gives an empty
    // entry marked as placeholder; a row that does not exist gives an empty entry.
    fs::DirEntry EntryAt(uint64_t row) const {
        if (content_results) {
            const auto resolved = content_selection_rows.find(row);
            if (resolved != content_selection_rows.end()) return resolved->second.entry;
            index::ContentResultStore::Row cached;
            if (content_results->CachedRow(row, &cached)) return std::move(cached.entry);
            fs::DirEntry missing;
            missing.placeholder = true;
            return missing;
        }
        if (listing && row < listing->size()) return (*listing)[row];
        return {};
    }

    // Whether an entry with these attributes is shown: hidden entries only with `show_hidden`,
    // hidden system entries only with `show_protected_os_files` as well; the Recycle Bin shows all.
    bool IsEntryShown(uint32_t attributes) const;
    // Whether a row exists and is shown; every content-result row is.
    bool IsRowVisible(int32_t row) const;

    // Selection. Every operation counts a change in `selection_generation` and keeps the
    // invariants: `select_all` only with an empty set, and only when the set would hold every row;
    // the set holds only rows that were visible when added; caret and anchor are -1 or rows.
    void ClearSelection();
    // Clears and remembers the generation: used when a location has been loaded.
    void ResetSelection();
    void SelectOnly(int32_t row);
    // Adds or removes one row (the Ctrl+click case).
    void ToggleSelected(int32_t row);
    // Replaces the selection by the rows between the two; with a view, by the positions between
    // them, leaving out rows of collapsed groups.
    void SelectRange(int32_t anchor_row, int32_t row, const ui::PaneView* view = nullptr);
    // Moves the caret, selecting the one row or extending from the anchor.
    void MoveCaret(int32_t row, bool extend, const ui::PaneView* view = nullptr);
    void SetSelectedRows(const std::vector<int32_t>& rows);
    // Toggles every listed row: the new selection is the symmetric difference.
    void ToggleRows(const std::vector<int32_t>& rows);
    // Selects the rows whose entry name equals one of the names exactly.
    void SelectNames(const std::vector<std::wstring>& names, const std::wstring& caret_name, bool select_first);
    // Replaces a select-all by the explicit set of shown rows; caret, anchor and the generation stay.
    void ExpandSelectAll();
    bool IsSelected(int32_t row) const;
    int32_t SelectedCount() const;
    // The selected rows, ascending.
    std::vector<int32_t> SelectedRows() const;
    // Bytes of the selected files and the numbers of selected files and folders; each output may be
    // null. Cached on the generation, the listing, the row count and the selected count.
    void SelectionStats(uint64_t* bytes, int32_t* files, int32_t* folders) const;
    // Rebuilds `selected_content_paths` and `caret_content_path` from the content store's cache.
    void SyncContentSelection();

    // Installs a listing (null removes it); `listing_path` follows so the two always agree.
    void SetListing(ListingSnapshot snapshot) {
        listing = std::move(snapshot);
        listing_path = listing ? path : std::wstring();
        // A new listing may sit where the last one was freed, so its address alone cannot tell the
        // selection totals that they are stale.
        stats_generation = UINT64_MAX;
    }
    // Drops the pane's folder-compare marks, counts, differences-only flag and filtered rows, if any.
    void ClearFolderCompare();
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
    uint64_t group_id = 0;  // 0: no group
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
    // The listings and the visibility key the current compare result was computed from; -1: none.
    ListingSnapshot compare_left;
    ListingSnapshot compare_right;
    int32_t compare_key = -1;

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
    size_t active_tab = 0;
    std::vector<TabGroup> groups;
    uint64_t next_group_id = 1;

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
        active_tab = 0;
    }

    // The active layout tab (index clamped to the strip), null when the strip has none.
    LayoutTab* ActiveTab() const {
        if (tabs.empty()) return nullptr;
        return tabs[active_tab < tabs.size() ? active_tab : tabs.size() - 1].get();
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
