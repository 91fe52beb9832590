#include "app/panes/window_ops/pane_navigation.h"
#include "app/input/pane_scroll.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/panes/location_texts.h"
#include "app/panes/network_access.h"
#include "app/places/window_ops/network_locations.h"
#include "app/panes/window_ops/network_probe_queue.h"
#include "app/input/pane_edits.h"
#include "ui/view_model/window_ops/recent_paths.h"
#include "app/panes/window_ops/restored_panes.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_registry.h"
#include "app/window/window_repaint.h"
#include "ui/view_model/window_ops/visible_watches.h"
#include "ui/view_model/window_ops/window_title.h"
#include "core/ui_language.h"
#include "fs/group_listing.h"
#include "fs/listing_request.h"
#include "fs/net_snapshot_cache.h"
#include "fs/path_forms.h"
#include "fs/tag_catalog_snapshot.h"

namespace quorl {

namespace {

constexpr int32_t kStringCache = 1262;
constexpr int32_t kStringRefreshing = 1263;
constexpr int32_t kPaneNavigationStringCouldNotOpen = 1265;
constexpr int32_t kPaneNavigationStringFolderCannotBeOpened = 1267;

constexpr int32_t kSortBySize = 3;
constexpr int32_t kGroupByTag = 5;

bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// Requests for these kinds go through the worker pool and belong to one pane alone.
bool IsPooledVirtualKind(const std::wstring& kind) { return kind == L"tag" || kind == L"starred" || kind == L"recent"; }

// Locations whose listing the worker pool makes like a folder's: real folders, This PC and the
// Recycle Bin.
bool IsPooledLocation(const std::wstring& location) {
    return !fs::IsVirtualPath(location) || location == app::kRecycleBinLocation;
}

// The group mode that a listing request carries: grouping shows only in the details and content
// views, so every other view lists ungrouped and shares the ungrouped listing.
int32_t EffectiveGroupMode(const app::Tab& pane) {
    return pane.view_mode == ui::ViewMode::kDetails || pane.view_mode == ui::ViewMode::kContent ? pane.group_mode : 0;
}

bool SameListingRequest(const app::Tab& a, const app::Tab& b) {
    return a.sort_column == b.sort_column && a.sort_direction == b.sort_direction &&
           EffectiveGroupMode(a) == EffectiveGroupMode(b);
}

// Entries of the shared search-key table that point at the pane's outstanding search request
// would route its late answers to a pane that shows something else by now.
void DropSearchKeys(AppState& state, const app::Tab& pane) {
    if (pane.search_request_id == 0) return;
    std::erase_if(state.searchKeys, [&pane](const auto& entry) { return entry.second == pane.search_request_id; });
}

// A column of a column view of any pane of the window waits for the generation.
bool ColumnWaitsFor(const AppState& state, uint64_t generation) {
    for (const app::Pane* pane : state.tabs.Panes()) {
        if (pane->column_state.preview_column.pending_generation == generation) return true;
        for (const app::ColumnState& column : pane->column_state.ancestor_columns) {
            if (column.pending_generation == generation) return true;
        }
    }
    return false;
}

uint64_t SubmitListing(AppState& state, app::Tab& pane, const std::wstring& target) {
    // The worker groups by tag with the snapshot published last, and the frame groups the rows it
    // delivers with that same snapshot; tags given or taken since the pane navigated must count.
    if (EffectiveGroupMode(pane) == kGroupByTag) PublishTagCatalogSnapshot(state);
    AnnounceNetworkAccess(NetworkAccess::Listing, target);
    return state.workerPool.Submit(target, pane.sort_column, pane.sort_direction, EffectiveGroupMode(pane),
                                   FolderSizesForSort(state, pane, target));
}

// The pane's request for its old location is given up before the history moves it, while its
// path still tells what kind of request it is.
void ReleaseRequestBeforeMove(AppState& state, app::Tab& pane) {
    CancelPaneListingRequest(state, pane);
    pane.requested_generation = 0;
}

// The first row of the installed listing, in row order, whose name equals the name ignoring case
// and that passes the test; -1 when none does.
template <typename Accept>
int32_t FindNamedRow(const app::Tab& pane, const std::wstring& name, Accept accept) {
    if (!pane.listing || pane.placeholder) return -1;
    const std::vector<fs::DirEntry>& entries = *pane.listing;
    const size_t count = std::min<size_t>(entries.size(), INT32_MAX);
    for (size_t row = 0; row < count; ++row) {
        if (accept(static_cast<int32_t>(row), entries[row]) && EqualIgnoringCase(entries[row].name, name)) {
            return static_cast<int32_t>(row);
        }
    }
    return -1;
}

void SetPendingName(app::Tab& pane, const std::wstring& name) {
    pane.pending_caret_name = name;
    pane.pending_select_names = {name};
    pane.pending_select_active = true;
    pane.pending_select_generation = static_cast<int64_t>(pane.selection_generation);
}

// The view and sort that the folder's remembered defaults give the pane.
void ApplyFolderDefaults(AppState& state, app::Tab& pane, const std::wstring& target, int mode) {
    app::FolderViewDefaults& views = state.settings.folder_view_defaults;
    const uint8_t candidate = mode == 1 ? static_cast<uint8_t>(pane.view_mode) : views.default_mode;
    uint8_t chosen = candidate;
    if (const std::optional<uint8_t> remembered = views.Lookup(target)) {
        chosen = *remembered;
    } else if (mode == 1) {
        // A restored pane brings its view along; the folder keeps it from now on.
        views.SetViewMode(target, candidate);
    }
    if (chosen != static_cast<uint8_t>(pane.view_mode)) {
        pane.view_mode = static_cast<ui::ViewMode>(chosen);
        ++pane.view_serial;
    }
    pane.scroll_x = 0.0f;
    const app::FolderSortDefaults& sorts = state.settings.folder_sort_defaults;
    if (const std::optional<app::SortChoice> sort = sorts.Lookup(target)) {
        pane.sort_column = sort->first;
        pane.sort_direction = sort->second;
    } else {
        pane.sort_column = sorts.default_column;
        pane.sort_direction = sorts.default_direction;
    }
}

// Everything the pane showed of content-search results belongs to the old location.
void DropContentResults(app::Tab& pane) {
    pane.content_selection_size_job.reset();
    pane.content_results.reset();
    pane.content_session.reset();
    pane.content_search_complete = false;
    pane.search_listing.reset();
    pane.search_total = 0;
    pane.search_loaded = 0;
    pane.search_batch_count = 0;
    pane.content_search_request_id = 0;
    pane.search_fetching = false;
    pane.search_has_content_terms = false;
    pane.content_search_running = false;
    pane.results_frozen = false;
    pane.content_search_status = 0;
    pane.content_agent_error = 0;
    pane.content_agent_error_detail = 0;
    pane.search_row_details.reset();
}

}  // namespace

bool ResolveNavigationTarget(AppState& state, app::Tab& pane, const std::wstring& requested, std::wstring& target) {
    target = fs::ToExtendedPath(requested);
    if (requested.empty() || !target.empty()) return true;
    pane.banner_title = ui::LocalizedString(kPaneNavigationStringCouldNotOpen);
    pane.banner_text = ui::LocalizedString(kPaneNavigationStringFolderCannotBeOpened);
    Repaint(state);
    return false;
}

void CancelPaneListingRequest(AppState& state, const app::Tab& pane) {
    if (pane.requested_generation == 0) return;
    std::wstring kind;
    if (ParseVirtualLocation(pane.path, &kind, nullptr)) {
        if (IsPooledVirtualKind(kind)) state.workerPool.Cancel(pane.requested_generation);
        return;
    }
    // Panes that show the same folder with the same sort share one request, in this window or in
    // another one of the process (the pool is shared), and a column of a column view may wait for it too.
    bool shared = false;
    ForEachWindow(state, [&](AppState& window) {
        for (const app::Pane* other : window.tabs.Panes()) {
            if (other != &pane && other->requested_generation == pane.requested_generation &&
                !fs::IsVirtualPath(other->path)) {
                shared = true;
            }
        }
        shared |= ColumnWaitsFor(window, pane.requested_generation);
    });
    if (shared) return;
    state.workerPool.Cancel(pane.requested_generation);
}

void PointPaneAtLocation(AppState& state, app::Tab& pane, const std::wstring& target) {
    CancelPaneListingRequest(state, pane);
    DropSearchKeys(state, pane);
    pane.search_request_id = 0;
    pane.path = target;
    pane.loading = true;
    pane.caret = -1;
    pane.requested_generation = 0;
    // The loader of "quorl:" locations sets their title and banner itself.
    if (fs::IsVirtualPath(target) && target != app::kRecycleBinLocation) return;
    pane.title_override.clear();
    pane.banner_title.clear();
    pane.banner_text.clear();
    pane.offline = false;
}

void ShowSnapshotBanner(app::Tab& pane, uint64_t snapshot_time) {
    pane.snapshot_cache_time = snapshot_time;
    pane.banner_title = ui::LocalizedString(kStringCache);
    const std::wstring refreshing = ui::LocalizedString(kStringRefreshing);
    pane.banner_text =
        snapshot_time != 0 ? fs::RelativeAgeText(snapshot_time) + L" \u00B7 " + refreshing : refreshing;
}

void LoadTabLocation(AppState& state, app::Tab& pane, const std::wstring& location, int mode) {
    std::wstring target;
    if (!ResolveNavigationTarget(state, pane, location, target)) return;

    // Only the clean-up of selections that wait for another folder is wanted here.
    pane.pending_selections.FindFlagged(target, pane.view_serial);
    CancelPaneListingRequest(state, pane);
    pane.pending_listing.reset();
    PublishTagCatalogSnapshot(state);
    DropSearchKeys(state, pane);

    pane.search_request_id = 0;
    pane.placeholder = false;
    pane.path = target;
    pane.group_mode = app::FolderGroupModeFor(state.settings.folder_group_modes, target);
    const auto root = state.repositoryRoots.find(target);
    pane.repository_root = root != state.repositoryRoots.end() ? root->second : std::wstring();
    pane.loading = true;

    pane.ClearSelection();
    pane.pending_caret_name.clear();
    pane.pending_rename_name.clear();
    pane.pending_select_names.clear();
    pane.pending_select_generation = -1;
    pane.pending_select_active = false;
    pane.requested_generation = 0;
    pane.listing_generation = 0;
    pane.scroll_y = 0.0f;
    DropContentResults(pane);

    if (fs::IsVirtualPath(target)) {
        LoadVirtualLocation(state, pane, target, mode);
        return;
    }

    pane.title_override.clear();
    pane.banner_title.clear();
    pane.banner_text.clear();
    // A screenshot shows the pane exactly as the run set it up.
    if (!state.launch.shot) ApplyFolderDefaults(state, pane, target, mode);
    pane.offline = false;
    pane.snapshot_cache_time = 0;
    pane.merge_next_result = false;
    pane.last_result_merged = false;
    pane.local_changes.clear();
    pane.sign_in_allowed = true;

    // A listing of the same folder stays on screen while the new one loads.
    if (pane.listing_path != target) {
        pane.SetListing(nullptr);
        pane.listing_generation = 0;
    }
    if (&pane == state.activePane) {
        state.smoothScroll.targetY = 0.0f;
        state.smoothScroll.active = false;
    }

    // A request the pool already runs for this folder, sort and grouping is shared: a new one would
    // supersede it, and the pane that waits for it would never get an answer. The pool serves every
    // window of the process, and a result reaches the panes of every window by its generation.
    const app::Pane* sharing = nullptr;
    ForEachWindow(state, [&](AppState& window) {
        for (const app::Pane* other : window.tabs.Panes()) {
            if (sharing == nullptr && other != &pane && other->path == target && other->requested_generation != 0 &&
                SameListingRequest(*other, pane)) {
                sharing = other;
            }
        }
    });

    // Whatever is known of the folder goes on screen now, so that a known folder never shows an
    // empty pane while it loads.
    app::ListingSnapshot shown;
    bool from_snapshot = false;
    uint64_t snapshot_time = 0;
    if (sharing != nullptr) {
        shown = sharing->listing ? sharing->listing : state.listingCache.Peek(target);
    } else {
        uint64_t stamp = 0;
        shown = state.listingCache.Get(target, stamp);
        if (!shown) shown = state.listingCache.Peek(target);
        if (!shown && fs::IsUncPath(target)) {
            shown = fs::NetSnapshotCache::Read(target, &snapshot_time);
            from_snapshot = shown != nullptr;
        }
    }
    if (shown) {
        pane.SetListing(std::move(shown));
        pane.loading = false;
        if (pane.RowCount() > 0) pane.ResetSelection();
        if (from_snapshot) ShowSnapshotBanner(pane, snapshot_time);
    }

    pane.requested_generation = sharing != nullptr ? sharing->requested_generation : SubmitListing(state, pane, target);
    SyncVisibleWatches(state);
    if (fs::IsUncPath(target)) QueueNetworkPathProbe(state, target);
}

void ReloadTabsShowing(AppState& state, const std::wstring& path, int reason) {
    const std::wstring normalised = fs::ToExtendedPath(path);
    if (!path.empty() && normalised.empty()) return;
    std::vector<app::Pane*> showing;
    for (app::Pane* pane : state.tabs.Panes()) {
        if (pane->path == normalised) showing.push_back(pane);
    }
    if (showing.empty()) return;

    if (!IsPooledLocation(normalised)) {
        // Other "quorl:" locations are set up again by their own loader. A frozen result stays as
        // the user left it unless the user asked for the reload.
        for (app::Pane* pane : showing) {
            if (pane->results_frozen && reason != 0) continue;
            LoadVirtualLocation(state, *pane, normalised, 0);
        }
        Repaint(state);
        return;
    }

    for (app::Pane* pane : showing) {
        if (reason != 0) {
            // A background reload must not disturb the rows on screen: the answer is merged in.
            // A pane that already waits for a listing gets a full one.
            if (pane->requested_generation == 0) {
                pane->merge_next_result = true;
                pane->sign_in_allowed = false;
            }
            pane->RememberSelectionForReload();
        } else {
            pane->merge_next_result = false;
            pane->sign_in_allowed = true;
            pane->RememberSelectionForReload();
            if (pane->last_result_merged && pane->SelectedCount() > 0) pane->pending_select_active = true;
        }
        pane->loading = !pane->listing;
        pane->requested_generation = 0;
    }
    for (size_t i = 0; i < showing.size(); ++i) {
        app::Pane& pane = *showing[i];
        const auto shared = std::find_if(showing.begin(), showing.begin() + i, [&pane](const app::Pane* other) {
            return other->requested_generation != 0 && SameListingRequest(*other, pane);
        });
        if (shared != showing.begin() + i) {
            pane.requested_generation = (*shared)->requested_generation;
            continue;
        }
        // The reload must read the folder again, not be answered from what was cached before.
        state.listingCache.Erase(normalised);
        pane.requested_generation = SubmitListing(state, pane, normalised);
    }

    // The pool keeps only the newest request of a folder, sort and grouping, and it serves every
    // window: a pane of another window that waited for a request the reload has just superseded
    // would never be answered. It waits for the new one instead.
    ForEachWindow(state, [&](AppState& window) {
        if (&window == &state) return;
        for (app::Pane* other : window.tabs.Panes()) {
            if (other->path != normalised || other->requested_generation == 0) continue;
            const auto asked = std::find_if(showing.begin(), showing.end(), [other](const app::Pane* pane) {
                return pane->requested_generation != 0 && SameListingRequest(*pane, *other);
            });
            if (asked != showing.end()) other->requested_generation = (*asked)->requested_generation;
        }
    });
}

void ReloadActiveTab(AppState& state, int reason) {
    if (state.activePane == nullptr) return;
    const std::wstring location = state.activePane->path;
    ReloadTabsShowing(state, location, reason);
}

void NavigateTo(AppState& state, const std::wstring& location) {
    // Network locations that the system opens itself go to the shell.
    if (OpenSystemNetworkLocation(state, location)) return;
    if (state.activePane == nullptr) return;
    app::Tab& pane = *state.activePane;
    std::wstring target;
    if (!ResolveNavigationTarget(state, pane, location, target)) return;
    // Navigating to the current location records nothing and reloads nothing.
    if (target == pane.path) return;

    // Leaving content results for a folder ends the edit that belongs to them.
    if (!fs::IsVirtualPath(target) && pane.content_results) EndOmnibarEdit(state, false);
    const std::wstring child = app::ChildNameOnPath(pane.path, target);
    ReleaseRequestBeforeMove(state, pane);
    pane.PushLocation(target);
    if (app::IsSearchLocation(target)) {
        std::wstring argument;
        ParseVirtualLocation(target, nullptr, &argument);
        if (state.searchHistory.Add(argument, target) && state.searchHistory.persistent) {
            state.searchHistoryWriter.Submit(state.searchHistory.Snapshot());
        }
    }
    LoadTabLocation(state, pane, target, 0);
    UpdateWindowTitle(state);
    SelectChildAfterNavigation(state, pane, child);
    if (!target.empty() && !fs::IsVirtualPath(target)) {
        RecordRecentLocation(state, target);
        NoteRecentPath(state, target, 2);
    }
    Repaint(state);
}

void GoBack(AppState& state) {
    if (state.activePane == nullptr || state.activePane->back_paths.empty()) return;
    app::Tab& pane = *state.activePane;
    const std::wstring old_path = pane.path;
    EndOmnibarEdit(state, false);
    ReleaseRequestBeforeMove(state, pane);
    const std::wstring new_path = pane.StepBack();
    LoadTabLocation(state, pane, new_path, 2);
    NoteRecentPath(state, new_path, 2);
    // Going back to an ancestor puts the caret on the folder one came from.
    SelectChildAfterNavigation(state, pane, app::ChildNameOnPath(old_path, new_path));
    Repaint(state);
}

void GoForward(AppState& state) {
    if (state.activePane == nullptr || state.activePane->forward_paths.empty()) return;
    app::Tab& pane = *state.activePane;
    EndOmnibarEdit(state, false);
    ReleaseRequestBeforeMove(state, pane);
    const std::wstring new_path = pane.StepForward();
    LoadTabLocation(state, pane, new_path, 2);
    NoteRecentPath(state, new_path, 2);
    Repaint(state);
}

void GoUp(AppState& state) {
    if (state.activePane == nullptr) return;
    const app::Tab& pane = *state.activePane;
    if (pane.path == app::kRecycleBinLocation) {
        NavigateTo(state, std::wstring());
        return;
    }
    if (fs::IsVirtualPath(pane.path)) {
        if (!pane.back_paths.empty()) GoBack(state);
        return;
    }
    if (pane.path.empty()) return;
    const std::wstring folder = fs::ToExtendedPath(pane.path);
    if (folder.empty()) return;
    std::wstring parent;
    try {
        parent = fs::ParentDirectory(folder);
    } catch (const std::runtime_error&) {
        return;
    }
    // A drive root and a bare server are their own parents; above them is This PC.
    NavigateTo(state, EqualIgnoringCase(parent, folder) ? std::wstring() : parent);
}

void SelectChildAfterNavigation(AppState& state, app::Tab& pane, const std::wstring& name) {
    if (name.empty()) return;
    SetPendingName(pane, name);
    const int32_t row =
        FindNamedRow(pane, name, [](int32_t, const fs::DirEntry& entry) { return entry.is_directory; });
    if (row < 0) return;
    pane.SelectOnly(row);
    pane.pending_select_generation = static_cast<int64_t>(pane.selection_generation);
    if (&pane == state.activePane) {
        EnsureRowVisible(state, pane, row);
        state.smoothScroll.targetY = pane.scroll_y;
        state.smoothScroll.active = false;
    }
    Repaint(state);
}

void SelectNameInTab(AppState& state, app::Tab& pane, const std::wstring& name) {
    if (name.empty()) return;
    SetPendingName(pane, name);
    const int32_t row = FindNamedRow(pane, name, [&pane](int32_t index, const fs::DirEntry&) {
        return pane.IsRowVisible(index);
    });
    if (row < 0) return;
    pane.SelectOnly(row);
    pane.pending_select_generation = static_cast<int64_t>(pane.selection_generation);
    EnsureRowVisible(state, pane, row);
    Repaint(state);
}

void ResumeShownFolders(AppState& state) {
    // Restored network panes of this tab wait until the tab is on screen; now it may be.
    if (state.hwnd != nullptr) StartShownNetworkPanes(state, state.hwnd);
    std::vector<std::wstring> folders = CurrentWindowFolderPaths(state);
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    const std::vector<app::Pane*> shown = ActiveLayoutPanes(state);
    for (const std::wstring& folder : folders) {
        app::Pane* idle = nullptr;
        bool waiting = false;
        for (app::Pane* pane : shown) {
            // A pane that was never loaded may still hold its location as it was written.
            if (pane->path != folder && fs::ToExtendedPath(pane->path) != folder) continue;
            // A pane that still waits to be shown must not reach its server through a reload.
            if (IsWaitingNetworkPane(state, *pane)) waiting = true;
            if (idle == nullptr && !pane->listing && !pane->loading) idle = pane;
        }
        if (waiting) continue;
        if (idle != nullptr) {
            LoadTabLocation(state, *idle, folder, 0);
        } else {
            ReloadTabsShowing(state, folder, 1);
        }
    }
}

bool PublishTagCatalogSnapshot(AppState& state) {
    const app::PlacesCatalog& catalog = state.places;
    if (catalog.revision == state.publishedTagRevision && app::GetTagCatalogSnapshot() != nullptr) return false;
    state.publishedTagRevision = catalog.revision;
    auto snapshot = std::make_shared<app::TagCatalogSnapshot>();
    snapshot->tags.reserve(catalog.tags.size());
    std::unordered_set<std::wstring> seen;
    for (size_t index = 0; index < catalog.tags.size(); ++index) {
        const app::TagEntry& tag = catalog.tags[index];
        snapshot->tags.push_back({tag.name, static_cast<int32_t>(tag.rgb & 0xFFFFFF)});
        for (const std::wstring& path : tag.paths) {
            if (fs::IsVirtualPath(path)) continue;
            const std::wstring key = app::FoldAsciiCase(fs::ToExtendedPath(path));
            // The first tag in catalog order that holds a path names its group.
            if (key.empty() || !seen.insert(key).second) continue;
            snapshot->tagged_paths.emplace_back(key, static_cast<int32_t>(index));
        }
    }
    app::SetTagCatalogSnapshot(std::move(snapshot));
    return true;
}

std::shared_ptr<const app::FolderSizeMap> FolderSizesForSort(AppState& state, app::Tab& pane, const std::wstring& path) {
    if (pane.sort_column != kSortBySize || path.empty() || fs::IsVirtualPath(path) || !state.folderSizes) return nullptr;
    std::shared_ptr<const app::FolderSizeMap> sizes = state.folderSizes->CopySizesBelow(path);
    pane.folder_sizes_version = app::FolderSizeMapFingerprint(*sizes);
    pane.folder_sizes_tick = GetTickCount64();
    return sizes;
}

AppState& FindWindowForRequest(AppState& state, uint64_t request_id) {
    if (request_id == 0) return state;
    const auto waits = [request_id](const AppState& window) {
        for (const app::Pane* pane : window.tabs.Panes()) {
            if (pane->requested_generation == request_id || pane->search_request_id == request_id) return true;
        }
        return false;
    };
    const bool registered = state.hwnd != nullptr && state.shared.windows.Find(state.hwnd) == &state;
    if (!registered) return state;
    for (const auto& entry : state.shared.windows.Entries()) {
        if (entry.second != nullptr && waits(*entry.second)) return *entry.second;
    }
    return state;
}

const app::PaneLayoutNode& ActiveTabLayoutRoot(const AppState& state) {
    static const app::PaneLayoutNode kEmptyTree;
    const app::LayoutTab* tab = state.tabs.active_tab < state.tabs.tabs.size()
                                    ? state.tabs.tabs[state.tabs.active_tab].get()
                                    : nullptr;
    return tab != nullptr && tab->layout_root ? *tab->layout_root : kEmptyTree;
}

void RefreshActiveTab(AppState&) {}

}  // namespace quorl
