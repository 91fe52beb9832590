#pragma once

// The tabs of a main window: layout tabs, each a split tree of panes, and the tab groups.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/panes/column_view_state.h"
#include "app/panes/pane_layout.h"
#include "app/panes/pending_listing.h"
#include "app/panes/pending_selections.h"
#include "app/panes/shown_row_order.h"
#include "app/places/tag_sync_notice.h"
#include "fs/dir_entry.h"
#include "fs/filter_listing.h"
#include "app/index_clients/content_result_store.h"
#include "ui/graphics/view_mode.h"

// A pane holds the row texts and list groups made for its last frame, so that the next frame reuses
// them; the records only keep them and never look inside.
namespace quorl::ui {
class RowPresentationCache;
struct ListGroup;
}

namespace quorl::app {

struct LayoutTabSnapshot;
struct GroupSessionSnapshot;

// Panes hold these only through pointers; their own code defines them.
class PlacesCatalog;
struct ResultSnapshot;
struct ContentSessionState;

// A number that names a pane for the whole run of the process; never given out twice.
inline uint64_t NextPaneSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// The browsing state of one file pane: where it is, how it got there, what it lists and selects,
// how it sorts, groups, filters and draws it, and the bookkeeping of the requests, searches and
// caches that show in it. Code that walks the panes of a layout tab calls it a Pane, code that
// navigates or selects calls it a Tab; it is one type. Every pane lives on the heap, owned by its
// layout tab, and is touched on the UI thread only.
struct Tab {
    Tab() = default;
    Tab(const Tab&) = delete;
    Tab& operator=(const Tab&) = delete;
    Tab(Tab&&) = default;
    // Member by member in declared order. `pending_listing` comes first, so the target lets go of
    // its own outstanding request, which cancels it, before anything else is taken over; a reset
    // that moves a fresh pane over an old one therefore never leaves the old request running.
    Tab& operator=(Tab&&) = default;
    ~Tab() = default;

    // The outstanding listing request; releasing it cancels its job unless the job already ended.
    PendingListing pending_listing;
    // Current location: a folder path, a "quorl:" location, or empty for This PC. The pane's
    // first text member, which the session code relies on.
    std::wstring path;
    // History, the newest entry at the back of each deque. The origin deques run parallel to the
    // path deques: the search origin in force for each entry, if any.
    std::deque<std::wstring> back_paths;
    std::deque<std::wstring> forward_paths;
    std::deque<std::optional<std::wstring>> back_search_origins;
    std::deque<std::optional<std::wstring>> forward_search_origins;
    // Focused row, -1 for none.
    int32_t caret = -1;
    // Fixed end of a range selection, -1 for none.
    int32_t anchor = -1;
    // Every shown row is selected; `selected_rows` is then empty, so selecting a folder of a
    // million entries costs nothing.
    bool select_all = false;
    std::unordered_set<int32_t> selected_rows;
    // Scroll offsets of the item area in pixels; double, so that a million rows down they still
    // address whole pixels.
    double scroll_y = 0.0;
    double scroll_x = 0.0;
    ui::ViewMode view_mode = ui::ViewMode::kDetails;
    // Grows whenever what the pane lists or how it shows it changes; pending selections and
    // cached views are stamped with it.
    uint64_t view_serial = 1;
    // Items that an operation is creating here, to be selected once they appear in the listing.
    PendingSelections pending_selections;
    // Sort of the listing: column 0 name, 1 modified, 2 type, 3 size, 4 path, 5 created,
    // 6 accessed; direction 0 ascending, 1 descending.
    int32_t sort_column = 0;
    int32_t sort_direction = 0;
    // Grouping: 0 none, 1 to 6 a group mode.
    int32_t group_mode = 0;
    // The keys of the collapsed list groups, per folder, and a counter of every change to them
    // that the group cache is keyed on.
    std::map<std::wstring, std::set<std::wstring>> collapsed_groups;
    uint64_t collapsed_groups_version = 0;
    // Relative widths of the details columns and of the search-result columns.
    std::array<float, 5> column_fractions{};
    std::array<float, 4> search_column_fractions{};
    // Text of the pane's filter: a name pattern and "#" tag terms.
    std::wstring filter_text;
    // Show entries with the hidden attribute.
    bool show_hidden = false;
    // Column view (the ancestor folders as columns left of the list) and its saved column widths in
    // DIP by width index (0 the preview column, k the k-th ancestor from the parent; 0 or less is
    // the default width).
    bool column_view_on = false;
    std::vector<float> column_widths;
    // Also show the entries that are both hidden and system.
    bool show_protected_os_files = false;
    // Replaces the automatic pane title when not empty.
    std::wstring title_override;
    // Heading and body of the information banner over the rows.
    std::wstring banner_title;
    std::wstring banner_text;
    // What the tag stream sync last put into that banner, so that its next report can replace or
    // clear it without touching a banner that something else has put there since.
    TagSyncNotice tag_sync_notice;
    // The network folder the pane offers to add to the network index, and the one it added.
    std::wstring network_index_offer;
    std::wstring network_index_added;
    // The pane's network folder does not answer; it shows its last snapshot read-only.
    bool offline = false;
    // Time of the network snapshot shown while the fresh listing loads; 0 when none is shown.
    uint64_t snapshot_cache_time = 0;
    // Kind filter of the recent-items view: 0 all, 1 folders only, 2 files only.
    int32_t places_view_index = 0;
    // The recent-changes view: its time window in days (1, 3 or 7), the change kind it shows (-1
    // all, 0 created, 1 modified, 2 deleted, 3 renamed, 4 moved in, 5 moved out), the feed position
    // that its next incremental request passes on (0 none), and the id of its outstanding request:
    // an answer with another id is dropped.
    int32_t changes_window_days = 7;
    int32_t changes_kind_filter = -1;
    uint64_t changes_cursor = 0;
    uint32_t changes_request_id = 0;
    // Status lines of a virtual location or of an offline folder.
    std::wstring status_text;
    std::wstring status_detail;
    // A listing (or search answer) for `path` is outstanding.
    bool loading = false;
    // Generation of the outstanding listing or search request; 0 when none.
    uint64_t requested_generation = 0;
    // Generation of the installed listing.
    int64_t listing_generation = 0;
    // The installed listing, shared and immutable; null when none is installed.
    ListingSnapshot listing;
    // The `path` for which `listing` was installed; empty exactly when `listing` is null.
    std::wstring listing_path;
    // Shown folder and non-folder entries of the listing; with content results, 0 folders and the
    // store's visible count as files.
    uint64_t shown_folder_count = 0;
    uint64_t shown_file_count = 0;
    // What to select once the listing arrives: the caret row's name, a row to open for renaming,
    // and names to select, with the selection generation at the time they were set (-1 none) and
    // whether they still wait.
    std::wstring pending_caret_name;
    std::wstring pending_rename_name;
    std::vector<std::wstring> pending_select_names;
    int64_t pending_select_generation = -1;
    bool pending_select_active = false;
    // The next listing of the same folder is merged into the shown one instead of replacing it,
    // and whether the last one was.
    bool merge_next_result = false;
    bool last_result_merged = false;
    // The listing the pane waits for was asked for by the user (a navigation or a reload of theirs),
    // not by a restored session or a background refresh: only its failure on a share may open the
    // system's sign-in prompt.
    bool sign_in_allowed = false;
    // Inline renames committed in this pane, oldest first, until the pane navigates: a reload that
    // has not seen them yet must not put the old names back.
    std::vector<LocalRename> local_changes;
    // Digest of the folder-size map that the last size sort used, and the tick count when it was
    // taken.
    uint64_t folder_sizes_version = 0;
    uint64_t folder_sizes_tick = 0;
    // The column view's columns while it is on and applies.
    ColumnViewState column_state;
    // The working copy that holds the shown folder, in plain form; empty when there is none.
    std::wstring repository_root;
    // The pane's last search results.
    ListingSnapshot search_listing;
    // Set while the pane shows content-search results; its rows are then the store's visible rows.
    std::shared_ptr<index::ContentResultStore> content_results;
    // Content results kept for a later return to their location, oldest first.
    std::vector<std::shared_ptr<ResultSnapshot>> result_snapshots;
    // Identity of the content store last shown; -1 after a content search was stopped.
    int64_t content_results_id = 0;
    // The last content search finished completely: done, without error and not cancelled.
    bool content_search_complete = false;
    // Final status of the last content search, and the content agent's error with its detail.
    uint32_t content_search_status = 0;
    uint32_t content_agent_error = 0;
    uint32_t content_agent_error_detail = 0;
    // A sort change of the content results waits to be applied.
    bool resort_pending = false;
    // Progress of the running content search: files scanned, and the agent's second counter.
    uint64_t content_files_scanned = 0;
    uint64_t content_progress_b = 0;
    // Shared state of the pane's content-search session.
    std::shared_ptr<ContentSessionState> content_session;
    // Counts every selection change; caches keyed on it are rebuilt only when it moves.
    uint64_t selection_generation = 0;
    // The size computation of a content-result selection that is on its way.
    std::shared_ptr<JobState> content_selection_size_job;
    // Key and totals of the selection statistics, so that drawing a frame does not walk the listing.
    mutable uint64_t stats_generation = UINT64_MAX;
    mutable const std::vector<fs::DirEntry>* stats_listing = nullptr;
    mutable uint64_t stats_row_count = 0;
    mutable int32_t stats_selected_count = -1;
    mutable uint64_t stats_bytes = 0;
    mutable int32_t stats_files = 0;
    mutable int32_t stats_folders = 0;
    // Filter text applied to the content results.
    std::wstring content_filter_text;
    // Content-result rows resolved for a select-all, by row; read by EntryAt. While the select-all
    // stands on them, their count is the pane's row count.
    std::map<uint64_t, index::ContentResultStore::Row> content_selection_rows;
    bool content_selection_ready = false;
    uint64_t content_selection_row_count = 0;
    // Search results available and loaded, result pages asked for since the last request, and
    // whether more are being fetched.
    uint64_t search_total = 0;
    uint64_t search_loaded = 0;
    uint64_t search_batch_count = 0;
    bool search_fetching = false;
    // The query has content terms; a content search runs.
    bool search_has_content_terms = false;
    bool content_search_running = false;
    // The shown results are frozen (the search was stopped or a snapshot restored): no paging and
    // no re-querying.
    bool results_frozen = false;
    // The last fresh file-name search was refused by the index host (it is not connected): no
    // answer will come, the pane says so instead of waiting, and Escape goes back to the folder.
    bool search_unavailable = false;
    // The content index's status when the content search started.
    uint64_t content_index_status = 0;
    // Owner id of every search request of this pane, given on its first search; 0 before.
    uint64_t search_session_id = 0;
    // Ids of the outstanding content search request and search request; 0 when none.
    uint64_t content_search_request_id = 0;
    uint64_t search_request_id = 0;
    // One detail text per search-result row (for content hits the line and snippet), parallel to
    // `search_listing`.
    std::shared_ptr<std::vector<std::wstring>> search_row_details;
    // Texts of the pane's search query.
    std::array<std::wstring, 3> search_query_texts;
    // The omnibar's search state of the pane, derived from its search location or stored when the
    // omnibar searched here: the location it belongs to, the text the omnibar shows for it, the
    // scope folder, whether the search is limited to that folder (`search_scope_option`) and looks
    // into file contents (`search_content_option`), and whether the next run restarts the search
    // even for the same location.
    std::wstring search_state_location;
    std::wstring search_text;
    std::wstring search_scope_folder;
    bool search_scope_option = false;
    bool search_content_option = false;
    bool search_restart_pending = false;
    // The status notice over the rows of a content search stays while that search runs.
    bool keep_index_notice = false;
    // GetTickCount64 when the content status refresh last restarted the pane's content search
    // because the index had moved on; 0 before it did.
    uint64_t content_restart_tick = 0;
    // The pane finds text in files: its query text is content.
    bool content_search_mode = false;
    // No sort has been chosen here yet: search results come in relevance order, and the first
    // explicit sort choice applies even when it equals the current one.
    bool sort_unset = true;
    // Option passed when a content search starts.
    bool content_search_option = false;
    // Full path of the focused row, to be focused again once a re-sort, refresh or re-run search
    // answers.
    std::wstring restore_path;
    // Path of the caret row among content results.
    std::wstring caret_content_path;
    // Selection generation and content store identity at the last selection restore of content
    // results; UINT64_MAX before any.
    uint64_t restore_generation = UINT64_MAX;
    uint64_t restore_store_id = UINT64_MAX;
    // The content store's view generation that the selected rows refer to, and the paths of the
    // selected content-result rows (empty when there are too many or a row is not loaded yet).
    uint64_t selected_paths_generation = 0;
    std::vector<std::wstring> selected_content_paths;
    // The folder from which the current search location was entered, and whether there is one.
    std::wstring search_origin;
    bool has_search_origin = false;
    // The installed listing is only kept on screen (for example while a search over the folder
    // runs); the pane has no rows while it is set.
    bool placeholder = false;
    // The key of the tag colours: the listing, the places catalog and its generation they were
    // computed for.
    ListingSnapshot tag_colours_listing;
    const PlacesCatalog* tag_colours_places = nullptr;
    uint64_t tag_colours_places_generation = 0;
    // The shown rows of the listing, and the filter text they were computed for.
    std::wstring visible_rows_filter;
    std::shared_ptr<const std::vector<int32_t>> visible_rows;
    // Tag colours (RGBA) per row, and the row texts for drawing; both are made for one listing.
    std::shared_ptr<std::unordered_map<int32_t, std::vector<uint32_t>>> tag_colours;
    std::shared_ptr<ui::RowPresentationCache> row_presentation;
    // The list groups of the rows and the keys they were built for: listing, shown rows, group
    // mode, sort key, group context and `collapsed_groups_version`.
    std::shared_ptr<const std::vector<ui::ListGroup>> groups;
    ListingSnapshot groups_listing;
    std::shared_ptr<const std::vector<int32_t>> groups_rows;
    uint32_t groups_mode = 0;
    int32_t groups_sort_key = -1;
    uint64_t groups_context_key = 0;
    uint64_t groups_collapsed_version = UINT64_MAX;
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
    // Set only for the focused pane of its layout tab.
    bool is_active = false;
    // Set only for the window's target pane.
    bool is_current = false;
    // How far the toolbar's filter box is open while this pane is active, 0 closed to 1 open: the
    // one value the toolbar draws and the filter EDIT is placed by. It eases from `filter_box_start`
    // toward `filter_box_target` from the instant `filter_box_start_ms` (QpcMilliseconds) on.
    float filter_box_progress = 0.0f;
    float filter_box_start = 0.0f;
    float filter_box_target = 0.0f;
    uint64_t filter_box_start_ms = 0;
    // The pane's activation, which the pane view hands to drawing: it fades the header buttons in and
    // out (see StepPaneActivation).
    float anim_value_b = 0.0f;
    // Where the activation fade started, when (QpcMilliseconds) and toward which end (-1 before the
    // pane was first shown).
    float activation_from = 0.0f;
    int64_t activation_start_ms = 0;
    int8_t activation_target = -1;

    // Names the pane for the whole run of the process. Lists that remember panes that outlive them
    // key on it, not on the pane's address, which a pane made later may be given.
    uint64_t serial = NextPaneSerial();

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

    // The column of a column index: the preview column for 10000 while it has a path, the ancestor
    // column for 0 <= index < count; null otherwise.
    ColumnState* ColumnAt(int32_t index);

    // Whether an entry with these attributes is shown: hidden entries only with `show_hidden`,
    // hidden system entries only with `show_protected_os_files` as well; the Recycle Bin shows all.
    bool IsEntryShown(uint32_t attributes) const;
    // Whether a row exists and is shown; every content-result row is.
    bool IsRowVisible(int32_t row) const;
    // Show or hide hidden entries, and hidden system entries; a change clears the selection,
    // recounts the listing's shown entries and scrolls back to the top.
    void SetShowHidden(bool on);
    void SetShowProtectedOsFiles(bool on);
    // The rows to display, ascending: the visible rows that pass `filter_text`. Tag terms need the
    // catalog; without one they let no row pass.
    void ComputeVisibleRows(const class PlacesCatalog* catalog, std::vector<int32_t>& out) const;
    // The rows ComputeVisibleRows would give, taken from `previous`, the shown rows of this listing
    // for `previous_filter`, when the current filter can only keep fewer of them: both texts are
    // name patterns without wildcards or tag terms, and the current one contains the previous one
    // (as when a character is typed at the end). False, with `out` untouched, when it cannot.
    bool NarrowVisibleRows(const std::wstring& previous_filter, const std::vector<int32_t>& previous,
                           std::vector<int32_t>& out) const;

    // Selection. Every operation counts a change in `selection_generation` and keeps the
    // invariants: `select_all` only with an empty set, and only when the set would hold every row;
    // the set holds only rows that were visible when added; caret and anchor are -1 or rows.
    void ClearSelection();
    // Clears and remembers the generation: used when a location has been loaded.
    void ResetSelection();
    void SelectOnly(int32_t row);
    // Adds or removes one row (the Ctrl+click case).
    void ToggleSelected(int32_t row);
    // Replaces the selection by the rows between the two; with the order a view shows them in, by
    // the positions between them, leaving out rows of collapsed groups.
    void SelectRange(int32_t anchor_row, int32_t row, const ShownRowOrder* order = nullptr);
    // Moves the caret, selecting the one row or extending from the anchor.
    void MoveCaret(int32_t row, bool extend, const ShownRowOrder* order = nullptr);
    void SetSelectedRows(const std::vector<int32_t>& rows);
    // Toggles every listed row: the new selection is the symmetric difference.
    void ToggleRows(const std::vector<int32_t>& rows);
    // Selects the rows whose entry name equals one of the names exactly.
    void SelectNames(const std::vector<std::wstring>& names, const std::wstring& caret_name, bool select_first);
    // Replaces a select-all by the explicit set of shown rows; caret, anchor and the generation stay.
    void ExpandSelectAll();
    // Stores the selection by name (the selected rows' names and the caret row's name) with the
    // current selection generation, so that the next listing can select the same items again.
    void RememberSelectionForReload();
    bool IsSelected(int32_t row) const;
    int32_t SelectedCount() const;
    // The selected rows, ascending.
    std::vector<int32_t> SelectedRows() const;
    // Bytes of the selected files and the numbers of selected files and folders; each output may be
    // null. Cached on the generation, the listing, the row count and the selected count.
    void SelectionStats(uint64_t* bytes, int32_t* files, int32_t* folders) const;
    // Rebuilds `selected_content_paths` and `caret_content_path` from the content store's cache.
    void SyncContentSelection();

    // Installs a listing (null removes it) and drops what was cached for the old one;
    // `listing_path` follows so the two always agree. A selection that the new listing no longer
    // shows is trimmed to the rows that remain, without counting a selection change: callers that
    // replace the location reset the selection themselves.
    void SetListing(ListingSnapshot snapshot);
    // Drops the pane's folder-compare marks, counts, differences-only flag and filtered rows, if any.
    void ClearFolderCompare();

    // History. PushLocation moves the pane to a new location as a navigation: the current one goes
    // to the back history (unless both are This PC), the forward history is dropped, the search
    // origin follows the move, and the selection, scroll, filter, title, banner and repository root
    // of the old location are reset. StepBack and StepForward move one entry through the history,
    // carrying the search origins along, and return the new path (the old one when there was no
    // entry).
    void PushLocation(const std::wstring& new_path);
    std::wstring StepBack();
    std::wstring StepForward();
    // The search origin in force: the folder a search location was entered from, if any.
    std::optional<std::wstring> CurrentSearchOrigin() const;
    // Takes an origin recorded in the history for the current path; kept only for a search location.
    void RestoreSearchOrigin(const std::optional<std::wstring>& origin);

    // The title of a search location: the name part of the search text (or "Search") with the
    // number of items found; `limit` is all bits set when there is none, and a count above it is
    // shown as a total.
    void SetSearchTitle(const std::wstring& text, size_t count, size_t limit);
    // The banner that tells the user a network server may ask for a sign-in in a window of its own.
    void ShowSignInHint();
    // Ends the pane's search where it stands: nothing more is fetched or re-queried and the banner
    // says so.
    void StopSearch();
    // Re-derives the omnibar's search state of the pane (search text, scope folder and the two
    // flags) from its location when the location changed since the state was derived or stored.
    // Defined with the omnibar's search runs.
    void SyncSearchState();
};
using Pane = Tab;

// The item count of a pane's status line: the matching files of a content search, else the shown
// items with their folders and files; empty while the listing loads or without one.
std::wstring PaneItemCountText(const Tab& pane);

// Replaces an origin deque by as many empty entries as its path deque holds when their lengths
// differ; entries are never dropped one by one.
void AlignHistoryOrigins(const std::deque<std::wstring>& paths, std::deque<std::optional<std::wstring>>& origins);

// Whether the location is a "quorl:" location of the kind "search".
bool IsSearchLocation(const std::wstring& location);

// Called for every pane that a restore makes, with the location the pane is to load; may be empty.
using PaneLoader = std::function<void(Tab&, const std::wstring&)>;

// A number that names a layout tab for the whole run of the process. Unlike the tab's address,
// which the next tab made may take over once the tab is freed, it is never given out twice.
inline uint64_t NextLayoutTabSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

struct LayoutTab {
    // The tab's custom title; empty for the automatic one (LayoutTabTitle).
    std::wstring title;
    // Colour of the tab's marker as 0x00RRGGBB; 0 shows no marker.
    uint32_t marker_rgb = 0;
    bool pinned = false;
    // Id of the tab's TabGroup; 0: no group.
    int32_t group_id = 0;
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
    // Multiplies both scroll offsets of every pane by `ratio`, for a tab that moves to a window of
    // another DPI scale: they are pixels of the window the tab leaves. A ratio of 1, 0 or below
    // changes nothing. The column view's strip scroll is kept in DIP and stays.
    void ScalePaneScroll(float ratio);

    // Kept when the tab moves to another window.
    uint64_t serial = NextLayoutTabSerial();
};

struct TabGroup {
    // 1 or more, unique in its window.
    int32_t id = 0;
    std::wstring name;
    // 0x00RRGGBB.
    uint32_t color = 0;
    bool collapsed = false;
};

// The text a layout tab shows: its own title when set; else the focused pane's title override or
// the name of its location, followed by a blank, a middle dot, a blank and the number of shown
// panes when the layout shows more than one ("Music · 2"); empty for a tab without panes.
std::wstring LayoutTabTitle(const LayoutTab& tab);

// A tab with one new pane at the path ("C:\" for an empty one), focused, under a leaf of ratio 0.5.
// The pane takes its view mode and column widths from `source` when one is given. No load starts.
std::unique_ptr<LayoutTab> NewLayoutTab(const std::wstring& path, const Pane* source);

// Turns the pane into a new one at the path (in extended form) that is marked loading and keeps
// only its view mode, its column fractions, its search-column fractions and its column view with
// the column widths. The caller starts the load.
void ResetPaneToPath(Pane& pane, const std::wstring& path);

// The tab strip of one window. Pinned tabs always form a prefix of `tabs`; `active_tab` names an
// existing tab whenever there is one, and every removal keeps it on the same tab or moves it to the
// nearest remaining one.
struct WindowTabs {
    // Entries may be null while a tab moves between windows.
    std::vector<std::unique_ptr<LayoutTab>> tabs;
    size_t active_tab = 0;
    std::vector<TabGroup> groups;
    // Id of the next new group; only ever raised.
    int32_t next_group_id = 1;

    // Gives an empty strip its first layout tab: one pane at This PC, focused, under a leaf of
    // ratio 0.5, made active. No load starts. A strip with tabs stays as it is.
    void EnsureTab();

    // The active layout tab (index clamped to the strip), null when the strip has none.
    LayoutTab* ActiveTab() const {
        if (tabs.empty()) return nullptr;
        return tabs[active_tab < tabs.size() ? active_tab : tabs.size() - 1].get();
    }

    // The number of leading pinned tabs.
    size_t PinnedCount() const;

    // A new tab at the path, with the view settings of the active tab's focused pane, appended or
    // put at the position (kept behind the pinned tabs and within the strip), and made active. It
    // joins no group even between two tabs of one. No load starts.
    LayoutTab* AddTab(const std::wstring& path);
    LayoutTab* AddTabAt(size_t position, const std::wstring& path);

    // Puts an existing tab into the strip, out of any group: an unpinned tab behind the pinned ones,
    // a pinned one among them, and never between two tabs of one group. The tab becomes active and
    // its index is returned; a null tab changes nothing and gives the active index.
    size_t InsertTab(std::unique_ptr<LayoutTab> tab, size_t position);

    // Moves a tab without crossing the border of the pinned tabs; the active tab stays active.
    // Groups are left to the caller (RegroupTabs).
    void MoveTab(size_t from, size_t to);

    // Destroys a tab with its panes; the only tab and pinned tabs are refused. Groups stay.
    void RemoveTab(size_t index);

    // Takes a tab out of the strip, panes intact and out of its group; a group left without tabs is
    // dropped. Null when the index names no tab, or the tab is the only one and `allow_last` is not
    // set.
    std::unique_ptr<LayoutTab> DetachTab(size_t index, bool allow_last);

    // Makes the tab at the index active; nothing for an index outside the strip.
    void SetActive(size_t index);

    // Brings the tabs of each group together at the place of the group's first tab, groups in the
    // order of their first tabs, other tabs in their order; the active tab stays active.
    void RegroupTabs();

    // Puts the tab at the index into the group with id `group` (0: out of any group) and brings the
    // groups together again. False, changing nothing, for an index outside the strip, a group id no
    // group has, or a pinned tab that would join a group.
    bool SetTabGroup(size_t index, int32_t group);

    // The id of the group a reopened tab joins: a group equal to the saved one in id, name and
    // colour (expanded again), or else a new expanded group with the saved name and colour, under
    // the saved id unless the strip uses it already.
    int32_t EnsureGroup(const GroupSessionSnapshot& saved);

    // Replaces the whole strip with the snapshots: groups with a positive id not seen before, then
    // one layout tab per snapshot (a group id that names no restored group becomes 0), and one tab
    // with one pane that loads nothing when no snapshot is given. The active index falls back to 0
    // when it is out of range, and the tabs of each group are brought together. Defined with the
    // tab snapshots.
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

namespace quorl {

// The pane's own title when it has one, else the name of its location.
std::wstring PaneTitle(const app::Tab& pane);

}  // namespace quorl
