#include "app/panes/window_ops/pane_listing.h"
#include "app/input/pane_scroll.h"
#include "app/commands/quick_preview_commands.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/pending_selections.h"
#include "app/window/message_host.h"
#include "ui/view_model/window_ops/column_view.h"
#include "ui/view_model/window_ops/pane_paths.h"
#include "ui/view_model/window_ops/recycle_occupancy.h"
#include "app/panes/window_ops/directory_changes.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/places/bitlocker_unlock.h"
#include "app/places/places_catalog.h"
#include "app/places/share_connect.h"
#include "app/places/share_probe.h"
#include "app/window/app_messages.h"
#include "app/input/rename_edit.h"
#include "app/commands/view_mode_command.h"
#include "app/window/window_registry.h"
#include "common/ordinal_text.h"
#include "core/ui_language.h"
#include "fs/filter_listing.h"
#include "fs/group_listing.h"
#include "fs/listing_request.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

using common::EqualsIgnoringCase;

// A stale cached listing is refreshed in the background, not as a reload the user asked for.
constexpr int kPaneListingReloadReasonBackground = 1;

constexpr int32_t kStringOffline = 1264;
constexpr int32_t kStringCouldNotOpen = 1265;
constexpr int32_t kStringBrowsingSnapshotReadOnly = 1266;
constexpr int32_t kStringFolderCannotBeOpened = 1267;
constexpr int32_t kStringDriveLocked = 2580;
constexpr int32_t kStringDriveLockedDetail = 2581;

constexpr std::wstring_view kRecentLocation = L"quorl:recent";

// A folder on disk, as opposed to This PC (the empty path) and the "quorl:" locations.
bool IsRealFolder(const std::wstring& path) { return !path.empty() && !fs::IsVirtualPath(path); }

bool HasEntryNamed(const std::vector<fs::DirEntry>& entries, const std::wstring& name, bool ignore_case) {
    return std::any_of(entries.begin(), entries.end(), [&](const fs::DirEntry& entry) {
        return ignore_case ? EqualsIgnoringCase(entry.name, name) : entry.name == name;
    });
}

// Whether two listings show the same items with the same sizes, times and attributes: a poll of
// a network folder that finds this has found nothing new.
bool SameEntries(const std::vector<fs::DirEntry>& a, const std::vector<fs::DirEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].size != b[i].size || a[i].modified.dwLowDateTime != b[i].modified.dwLowDateTime ||
            a[i].modified.dwHighDateTime != b[i].modified.dwHighDateTime ||
            a[i].attributes != b[i].attributes) {
            return false;
        }
    }
    return true;
}

// After a merge, a local rename that the fresh listing already shows under its new name has been
// seen by the folder and is dropped; the others still wait for a listing that has seen them.
void UpdateLocalChanges(app::Pane& pane, const std::vector<fs::DirEntry>& fresh) {
    std::erase_if(pane.local_changes, [&fresh](const app::LocalRename& rename) {
        return HasEntryNamed(fresh, rename.new_name, true) && !HasEntryNamed(fresh, rename.old_name, true);
    });
}

// Selects the nearest entry of the old listing around the old caret that survives in the new
// listing: first those after it in order, then those before it from the nearest, else the first
// visible row. False when the new listing shows no rows.
bool SelectSurvivingNeighbour(app::Pane& pane, const SelectionMemo& memo, const app::PlacesCatalog* catalog) {
    std::vector<int32_t> visible;
    pane.ComputeVisibleRows(catalog, visible);
    if (visible.empty()) return false;
    std::unordered_map<std::wstring, int32_t> row_of_name;
    row_of_name.reserve(visible.size());
    for (const int32_t row : visible) row_of_name.emplace((*pane.listing)[static_cast<size_t>(row)].name, row);

    const std::vector<fs::DirEntry>& old_entries = *memo.old_listing;
    const size_t caret = static_cast<size_t>(memo.old_caret);
    for (size_t i = caret + 1; i < old_entries.size(); ++i) {
        const auto found = row_of_name.find(old_entries[i].name);
        if (found != row_of_name.end()) {
            pane.SelectOnly(found->second);
            return true;
        }
    }
    for (size_t i = caret; i-- > 0;) {
        const auto found = row_of_name.find(old_entries[i].name);
        if (found != row_of_name.end()) {
            pane.SelectOnly(found->second);
            return true;
        }
    }
    pane.SelectOnly(visible.front());
    return true;
}

// A listing's Recycle Bin totals as the occupancy the window keeps.
RecycleOccupancy OccupancyOf(const fs::RecycleBinTotals& totals) {
    RecycleOccupancy occupancy;
    occupancy.bytes = totals.bytes > 0 ? static_cast<uint64_t>(totals.bytes) : 0;
    occupancy.items = totals.items > 0 ? static_cast<uint64_t>(totals.items) : 0;
    occupancy.valid = totals.valid;
    return occupancy;
}

// The kinds of the listed items go back to the catalog, which cannot tell a file from a folder
// by its path alone.
void ReportRecentItemKinds(AppState& window, const app::WorkResult& result) {
    if (!result.entries) return;
    for (const fs::DirEntry& entry : *result.entries) {
        if (entry.path.empty() || entry.attributes == 0) continue;
        window.places.SetRecentKind(entry.path, entry.is_directory ? 2 : 1);
    }
}

// The per-window step of a result; true when a pane of the window took it.
bool ApplyResultToWindow(AppState& window, const app::WorkResult& result, bool stale,
                         uint64_t* operation_rows_selected) {
    const app::LayoutTab* active = window.tabs.ActiveTab();
    if (active == nullptr || active->panes.empty()) return false;
    // Every window's column views follow the listings, not only the window that asked.
    bool took = ApplyColumnListingResult(window, result);
    if (result.failed) {
        for (app::Pane* pane : window.tabs.Panes()) took |= ApplyListingFailure(window, *pane, result);
        if (took && window.hwnd != nullptr) InvalidateRect(window.hwnd, nullptr, FALSE);
        return took;
    }
    for (app::Pane* pane : window.tabs.Panes()) {
        if (!ApplyListingToPane(window, *pane, result, operation_rows_selected)) continue;
        took = true;
        if (pane == window.activePane && !window.frameStats.enumSortRecorded) {
            // The shot's timing file tells how long the start folder took to list and sort.
            window.frameStats.enumSortDoneMs = result.enum_ms + result.sort_ms;
            window.frameStats.enumSortRecorded = true;
        }
    }
    if (stale) ReloadTabsShowing(window, result.path, kPaneListingReloadReasonBackground);
    if (took && window.hwnd != nullptr) InvalidateRect(window.hwnd, nullptr, FALSE);
    return took;
}

// A drive that BitLocker keeps locked, or a share that wants a sign-in or does not answer, is not
// for the panes to retry: the system's unlock prompt or the share's connection is started for it.
// Both report to the host window, which hands the answer to the first window.
// The sign-in prompt opens over the user's work, so only for a listing the user asked for and only
// when a sign-in can mend the failure; a share whose connection already runs shows its panes the
// same waiting state without a second attempt.
void StartAccessForFailedListing(AppState& state, AppState* owner, const app::WorkResult& result, bool asked) {
    const HWND owner_window = owner != nullptr ? owner->hwnd : state.hwnd;
    const HWND notify = MessageHostWindow(state);
    if (result.volume_locked) {
        StartBitLockerUnlock(owner_window, notify, AppMessage::DriveUnlockDone, result.path);
        return;
    }
    if (owner == nullptr || !fs::IsUncPath(result.path)) return;
    if (!IsShareConnectPending(result.path)) {
        if (!asked || !IsSignInFixableError(result.error)) return;
        if (!StartNetworkShareConnect(owner_window, notify, AppMessage::ShareConnectDone, result.path)) return;
    }
    ForEachWindow(state, [&result](AppState& window) {
        bool shown = false;
        for (app::Pane* pane : window.tabs.Panes()) {
            if (pane->path != result.path || pane->loading) continue;
            pane->ShowSignInHint();
            shown = true;
        }
        if (shown && window.hwnd != nullptr) InvalidateRect(window.hwnd, nullptr, FALSE);
    });
}

// The items that a file operation of this pane put in its folder (a new folder or document, the
// copies of a paste) are selected once a listing shows them, whatever selection the reload kept:
// all of them, the first one focused. Gives the number of rows selected so.
uint64_t SelectOperationItems(app::Pane& pane) {
    if (pane.pending_selections.records.empty() || !pane.listing) return 0;
    const uint64_t count = pane.RowCount();
    std::vector<std::wstring> names;
    names.reserve(static_cast<size_t>(count));
    for (uint64_t row = 0; row < count; ++row) names.push_back(pane.EntryAt(row).name);
    std::vector<app::PendingSelectionRow> rows;
    rows.reserve(names.size());
    for (const std::wstring& name : names) rows.push_back({name, std::wstring_view()});
    const std::optional<app::PendingSelectionMatch> match =
        pane.pending_selections.Match(pane.path, pane.view_serial, rows, true, false);
    if (!match || match->row > static_cast<size_t>(INT32_MAX)) return 0;
    // The focused row goes first: the selection's caret is the first row it is given.
    std::vector<int32_t> selected{static_cast<int32_t>(match->row)};
    for (const size_t row : match->rows) {
        if (row != match->row && row <= static_cast<size_t>(INT32_MAX)) selected.push_back(static_cast<int32_t>(row));
    }
    if (selected.size() == 1) {
        pane.SelectOnly(selected.front());
    } else {
        pane.SetSelectedRows(selected);
    }
    pane.pending_selections.RemoveOperation(match->op_id);
    return static_cast<uint64_t>(std::max(pane.SelectedCount(), 0));
}

}  // namespace

namespace app {

void FollowLocalRenames(SelectionMemo& memo, const std::vector<LocalRename>& local_changes,
                        const std::vector<fs::DirEntry>& entries) {
    if (local_changes.empty()) return;
    const auto follow = [&](std::wstring& name) {
        if (name.empty() || HasEntryNamed(entries, name, true)) return;
        for (auto rename = local_changes.rbegin(); rename != local_changes.rend(); ++rename) {
            if (!EqualsIgnoringCase(rename->old_name, name)) continue;
            // The entry's own spelling, since the selection looks names up exactly.
            const auto entry = std::find_if(entries.begin(), entries.end(), [&](const fs::DirEntry& candidate) {
                return EqualsIgnoringCase(candidate.name, rename->new_name);
            });
            if (entry != entries.end()) name = entry->name;
            return;
        }
    };
    for (std::wstring& name : memo.names) follow(name);
    follow(memo.caret_name);
}

}  // namespace app

SelectionMemo TakeSelectionMemo(app::Pane& pane, const app::WorkResult& result) {
    SelectionMemo memo;
    memo.selection_changed_while_loading =
        pane.pending_select_generation != -1 &&
        pane.pending_select_generation != static_cast<int64_t>(pane.selection_generation) && pane.listing &&
        pane.listing_path == result.path && !fs::IsVirtualPath(result.path);
    // The user's selection made during the load is what the new listing must show.
    if (memo.selection_changed_while_loading) pane.RememberSelectionForReload();
    memo.names = std::move(pane.pending_select_names);
    pane.pending_select_names.clear();
    memo.caret_name = std::move(pane.pending_caret_name);
    pane.pending_caret_name.clear();
    memo.select_after_load = pane.pending_select_active;
    pane.pending_select_active = false;
    if (!memo.selection_changed_while_loading && !pane.content_results && pane.listing &&
        pane.listing_path == result.path && pane.caret >= 0 &&
        static_cast<size_t>(pane.caret) < pane.listing->size() &&
        (*pane.listing)[static_cast<size_t>(pane.caret)].name == memo.caret_name) {
        memo.old_listing = pane.listing;
        memo.old_caret = pane.caret;
    }
    pane.pending_select_generation = -1;
    return memo;
}

void RestoreSelectionAfterReload(app::Pane& pane, const SelectionMemo& memo, const app::PlacesCatalog* catalog) {
    const bool has_rows = pane.listing && pane.RowCountClamped() > 0;
    if (memo.selection_changed_while_loading) {
        bool any = false;
        if (pane.listing) {
            const std::unordered_set<std::wstring> wanted(memo.names.begin(), memo.names.end());
            std::vector<int32_t> visible;
            pane.ComputeVisibleRows(catalog, visible);
            any = std::any_of(visible.begin(), visible.end(), [&](int32_t row) {
                return wanted.contains((*pane.listing)[static_cast<size_t>(row)].name);
            });
        }
        if (!any) {
            pane.ClearSelection();
            return;
        }
    }
    if (memo.names.empty()) {
        if (has_rows) {
            pane.ResetSelection();
        } else {
            pane.ClearSelection();
        }
        return;
    }
    pane.SelectNames(memo.names, memo.caret_name, false);
    if (pane.SelectedCount() > 0) return;
    if (memo.old_listing && memo.old_caret >= 0 && static_cast<size_t>(memo.old_caret) < memo.old_listing->size() &&
        pane.listing && SelectSurvivingNeighbour(pane, memo, catalog)) {
        return;
    }
    if (has_rows) pane.ResetSelection();
}

bool ApplyListingFailure(AppState& window, app::Pane& pane, const app::WorkResult& result) {
    (void)window;
    if (pane.path != result.path || pane.requested_generation == 0 ||
        pane.requested_generation != result.generation) {
        return false;
    }
    const bool network = fs::IsUncPath(result.path);
    pane.loading = false;
    pane.requested_generation = 0;
    pane.sign_in_allowed = false;
    pane.offline = network;
    pane.banner_title = ui::LocalizedString(network ? kStringOffline : kStringCouldNotOpen);
    pane.banner_text =
        ui::LocalizedString(pane.listing ? kStringBrowsingSnapshotReadOnly : kStringFolderCannotBeOpened);
    // A share that refused the listing with a known code says why; the rows of a snapshot stay and
    // say that they are one.
    if (network && result.error != 0 && !IsServerUnreachableError(result.error)) {
        pane.banner_title = ui::LocalizedString(kStringCouldNotOpen);
    }
    if (network && result.error != 0 && !pane.listing) {
        const std::wstring why = ShareConnectErrorText(result.error);
        if (!why.empty()) pane.banner_text = why;
    }
    if (result.volume_locked) {
        pane.banner_title = ui::LocalizedString(kStringDriveLocked);
        pane.banner_text = ui::LocalizedString(kStringDriveLockedDetail);
    }
    return true;
}



bool ApplyListingToPane(AppState& window, app::Pane& pane, const app::WorkResult& result,
                        uint64_t* operation_rows_selected) {
    // A cancelled request answers nothing; the pane waits for the request that replaced it.
    if (result.cancelled || result.failed) return false;
    if (pane.path != result.path || pane.requested_generation == 0 ||
        pane.requested_generation != result.generation) {
        return false;
    }
    if (pane.listing_generation > 0 && static_cast<uint64_t>(pane.listing_generation) > result.generation) {
        return false;
    }

    SelectionMemo memo = TakeSelectionMemo(pane, result);

    if (result.path == kRecentLocation) ReportRecentItemKinds(window, result);

    if (!pane.local_changes.empty() && result.entries) {
        app::FollowLocalRenames(memo, pane.local_changes, *result.entries);
    }

    app::ListingSnapshot install = result.entries;
    const bool merge = pane.merge_next_result && result.entries && pane.listing && pane.listing_path == result.path &&
                       IsRealFolder(result.path);
    if (merge) {
        const app::GroupScope scope(static_cast<unsigned>(EffectiveGroupMode(pane)), result.path);
        install = std::make_shared<const std::vector<fs::DirEntry>>(app::FilterListing(
            *pane.listing, *result.entries, pane.local_changes, pane.sort_column, pane.sort_direction));
        pane.last_result_merged = true;
        UpdateLocalChanges(pane, *result.entries);
    } else {
        pane.last_result_merged = false;
        pane.local_changes.clear();
    }
    pane.merge_next_result = false;

    pane.SetListing(std::move(install));
    pane.repository_root = result.git_root;
    pane.loading = false;
    pane.requested_generation = 0;
    pane.listing_generation = static_cast<int64_t>(result.generation);
    pane.offline = false;
    pane.banner_title.clear();
    pane.banner_text.clear();
    pane.snapshot_cache_time = 0;

    // The Recycle Bin's listing counts what it found; the occupancy that the sidebar and the
    // pane's notice show takes that count, and the notice the line above emptied comes back.
    if (IsRecycleBinTab(&pane) || result.path == app::kRecycleBinLocation) {
        if (!result.recycle_totals.valid || !ApplyRecycleOccupancy(window, OccupancyOf(result.recycle_totals))) {
            UpdateRecycleBinEntries(window);
        }
    }

    RestoreSelectionAfterReload(pane, memo, &window.places);
    const uint64_t items_selected = SelectOperationItems(pane);
    if (operation_rows_selected != nullptr) *operation_rows_selected += items_selected;
    if (&pane == window.activePane && (memo.select_after_load || items_selected > 0) && pane.caret >= 0) {
        EnsureRowVisible(window, pane, pane.caret);
        window.smoothScroll.targetY = pane.scroll_y;
    }
    if (&pane == window.activePane) {
        // An open rename stays on its item, wherever the new listing puts it; a new item waiting
        // for its name is renamed once it is listed.
        if (window.rename.row >= 0) FollowRenamedRow(window);
        StartPendingRename(window, pane);
        // So does an open quick preview, or it moves on to the row that took its item's place.
        SyncQuickPreviewWithListing(window);
    }
    return true;
}

bool ApplyListingResult(AppState& state, const app::WorkResult& result, uint64_t now,
                        uint64_t* operation_rows_selected) {
    bool any_pane = false;
    ForEachWindow(state, [&any_pane](AppState& window) {
        const app::LayoutTab* active = window.tabs.ActiveTab();
        any_pane |= active != nullptr && !active->panes.empty();
    });
    if (!any_pane) return false;

    bool stale = false;
    const bool real = IsRealFolder(result.path);
    if (!result.failed && !result.cancelled) {
        if (result.entries && real) {
            app::ListingSnapshot previous = state.listingCache.Peek(result.path);
            // A reload drops the cached copy before it asks, so what changed is judged against the
            // rows still on screen.
            if (!previous) {
                for (const app::Pane* pane : state.tabs.Panes()) {
                    if (pane->listing && pane->listing_path == result.path) {
                        previous = pane->listing;
                        break;
                    }
                }
            }
            stale = state.listingCache.IsStale(result.path);
            state.listingCache.PutStamped(result.path, result.generation, result.entries, result.identity);
            if (fs::IsUncPath(result.path)) {
                const bool changed = !previous || !SameEntries(*previous, *result.entries);
                NoteNetworkFolderListed(state, result.path, result.generation, changed, result.enum_ms, now);
            }
        }
        if (real) state.repositoryRoots[result.path] = result.git_root;
    } else if (result.failed && fs::IsUncPath(result.path)) {
        NoteNetworkFolderListed(state, result.path, result.generation, false, result.enum_ms, now);
    }

    // Whether the user asked for this listing is read before the panes take the answer.
    bool asked = false;
    ForEachWindow(state, [&](AppState& window) {
        for (const app::Pane* pane : window.tabs.Panes()) {
            asked |= pane->sign_in_allowed && pane->path == result.path && pane->requested_generation != 0 &&
                     pane->requested_generation == result.generation;
        }
    });

    bool took = false;
    AppState* owner = nullptr;
    ForEachWindow(state, [&](AppState& window) {
        const bool window_took = ApplyResultToWindow(window, result, stale, operation_rows_selected);
        if (window_took && owner == nullptr) owner = &window;
        took |= window_took;
    });
    if (result.failed && !result.cancelled) StartAccessForFailedListing(state, owner, result, asked);
    return took;
}

ListingDrain DrainListingResults(AppState& state, uint64_t now) {
    std::vector<app::WorkResult> results = state.listingResults.TakeAll();
    ListingDrain drain;
    for (const app::WorkResult& result : results) {
        drain.changed |= ApplyListingResult(state, result, now, &drain.operation_rows_selected);
    }
    return drain;
}

bool ApplyListingResults(AppState& state, uint64_t now) { return DrainListingResults(state, now).changed; }

bool ApplyListingResults(AppState& state) { return ApplyListingResults(state, GetTickCount64()); }

}  // namespace quorl
