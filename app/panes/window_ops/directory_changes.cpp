/*
 * Brings changes on disk into the panes of the windows without listing a folder again where that
 * can be avoided. ProcessDirectoryChanges takes the waiting batches and the changed names that are
 * due once, then passes the same data to ApplyDirectoryChangesToWindow for each window. Added,
 * removed and renamed items are patched into the shown listings at once, while modified names wait
 * in a shared list until their delay has passed. A patch that cannot be applied ends in a reload,
 * and network folders without a working watch are polled on the full pass. Folders that no window
 * handled only have their cached listing marked stale.
 */
#include "app/panes/window_ops/directory_changes.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/pane_listing.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/places/places_catalog.h"
#include "app/window/tab_close_rules.h"
#include "app/commands/view_mode_command.h"
#include "ui/view_model/window_ops/visible_watches.h"
#include "app/window/window_registry.h"
#include "common/ordinal_text.h"
#include "fs/apply_changes.h"
#include "fs/drive_type.h"
#include "fs/group_listing.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

using common::EqualsIgnoringCase;

// The reload reasons of the folder code: a change seen on disk, and a finished operation.
constexpr int kReloadReasonBackground = 1;
constexpr int kReloadReasonOperation = 3;
constexpr int kReloadReasonFileChange = 4;

// From this many names on, a batch of changed names is matched through a hash index.
constexpr size_t kHashedNameLookup = 9;

// The key of a name in the hash index: the name lower-cased by the system, as the case-insensitive
// comparison folds it; the index only narrows the candidates, the comparison decides.
std::wstring FoldedName(const std::wstring& name) {
    // Works on a copy because CharLowerBuffW changes the buffer in place. Two names that differ
    // only in case must get the same key, or the lookup would miss a record that the comparison
    // would accept.
    std::wstring folded = name;
    if (!folded.empty()) CharLowerBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    return folded;
}

// Events or names gathered per folder in the order the folders first appeared.
template <typename T>
class PerFolder {
public:
    // The reference holds only until the next call with a new folder, which may move the whole
    // vector.
    std::vector<T>& For(const std::wstring& folder) {
        const auto found = index_.find(folder);
        if (found != index_.end()) return items_[found->second].second;
        index_.emplace(folder, items_.size());
        items_.emplace_back(folder, std::vector<T>());
        return items_.back().second;
    }
    // Empties the folder's list but keeps its slot, so the positions in the index stay right.
    // Loops over Items() must therefore expect empty lists.
    void Clear(const std::wstring& folder) {
        const auto found = index_.find(folder);
        if (found != index_.end()) items_[found->second].second.clear();
    }
    const std::vector<std::pair<std::wstring, std::vector<T>>>& Items() const { return items_; }

private:
    // Positions rather than pointers, since the item vector may reallocate as it grows.
    std::unordered_map<std::wstring, size_t> index_;
    std::vector<std::pair<std::wstring, std::vector<T>>> items_;
};

void AddHandled(std::vector<std::wstring>& handled, const std::wstring& folder) {
    if (std::find(handled.begin(), handled.end(), folder) == handled.end()) handled.push_back(folder);
}

bool IsHandled(const std::vector<std::wstring>& handled, const std::wstring& folder) {
    return std::find(handled.begin(), handled.end(), folder) != handled.end();
}

// The cache forgets the folder's listing and the pending names, and the panes read it again.
void ReloadAfterFailedPatch(AppState& state, const std::wstring& folder) {
    // Single names need no refresh any more once the whole folder is read again. The cache entry
    // is marked stale before the reload is requested, so that the old listing does not pass for a
    // current one.
    ForgetChangedNames(state, folder);
    state.listingCache.MarkStale(folder);
    ReloadTabsShowing(state, folder, kReloadReasonFileChange);
}

// Applies gathered events to the panes of a folder, reloading them when they cannot take them.
bool PatchOrReload(AppState& state, const std::wstring& folder, const std::vector<fs::DirNotifyEvent>& events) {
    // Returns true on both paths, as a patch and a reload each count as a change to the window.
    if (ApplyChangesToPanes(state, folder, events)) return true;
    ReloadAfterFailedPatch(state, folder);
    return true;
}

// The location under the new prefix when it is the old path or lies below it; false otherwise.
bool Rebase(const std::wstring& location, const std::wstring& old_path, const std::wstring& new_path,
            std::wstring& out) {
    if (location.size() < old_path.size()) return false;
    if (!EqualsIgnoringCase(std::wstring_view(location).substr(0, old_path.size()), old_path)) return false;
    // The match must end at a path separator. With C:\Docs renamed to C:\Papers, C:\Docs\A becomes
    // C:\Papers\A, but C:\Docs2 is left alone because the character after the prefix is 2.
    if (location.size() > old_path.size() && location[old_path.size()] != L'\\') return false;
    out = new_path + location.substr(old_path.size());
    return true;
}

}  // namespace

// The comparison is exact, including letter case, so the folder has to be spelled as the panes
// spell it. Batches from the watches are put through ToExtendedPath before they get here.
bool AnyPaneShows(const AppState& state, const std::wstring& folder) {
    const std::vector<app::Pane*> panes = state.tabs.Panes();
    return std::any_of(panes.begin(), panes.end(), [&](const app::Pane* pane) { return pane->path == folder; });
}

// A non-zero requested generation marks a pane that still waits for a listing.
bool AnyPaneLoading(const AppState& state, const std::wstring& folder) {
    const std::vector<app::Pane*> panes = state.tabs.Panes();
    return std::any_of(panes.begin(), panes.end(),
                       [&](const app::Pane* pane) { return pane->path == folder && pane->requested_generation != 0; });
}

void NoteChangedNames(AppState& state, const std::wstring& folder, const std::vector<std::wstring>& names,
                      uint64_t due) {
    std::vector<ChangedName>& records = state.shared.changedNames;
    // Up to eight names are each searched for in the list directly. From nine on, one index over
    // the folder's records replaces a full scan for every name.
    if (names.size() < kHashedNameLookup) {
        for (const std::wstring& name : names) NoteChangedName(state, folder, name, due);
        return;
    }
    std::unordered_multimap<std::wstring, size_t> index;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].folder == folder) index.emplace(FoldedName(records[i].name), i);
    }
    for (const std::wstring& name : names) {
        const auto range = index.equal_range(FoldedName(name));
        const auto found = std::find_if(range.first, range.second,
                                        [&](const auto& item) { return EqualsIgnoringCase(records[item.second].name, name); });
        if (found != range.second) {
            // The newest spelling is kept and the due time starts again, so a file that is written
            // to continuously is not read again at each write.
            records[found->second].name = name;
            records[found->second].due = due;
            continue;
        }
        // The new record joins the index as well, so a second occurrence of the name in this batch
        // updates it instead of adding a duplicate.
        index.emplace(FoldedName(name), records.size());
        records.push_back(ChangedName{folder, name, due});
    }
}

// Keeps at most one record for a folder and name, ignoring the name's letter case. The list is
// shared by the windows, so a second window noting the same batch only updates the record.
void NoteChangedName(AppState& state, const std::wstring& folder, const std::wstring& name, uint64_t due) {
    std::vector<ChangedName>& records = state.shared.changedNames;
    const auto found = std::find_if(records.begin(), records.end(), [&](const ChangedName& record) {
        return record.folder == folder && EqualsIgnoringCase(record.name, name);
    });
    if (found != records.end()) {
        found->name = name;
        found->due = due;
        return;
    }
    records.push_back(ChangedName{folder, name, due});
}

void ForgetChangedNames(AppState& state, const std::wstring& folder) {
    std::erase_if(state.shared.changedNames, [&folder](const ChangedName& record) { return record.folder == folder; });
}

// Patches each pane that shows the folder and has a listing. False asks the caller for a reload:
// too many events, a remote folder, a patch that was refused, or no pane with a listing. Panes
// earlier in the loop may already be patched by then, and the reload covers them too. No events
// count as success.
bool ApplyChangesToPanes(AppState& state, const std::wstring& folder, const std::vector<fs::DirNotifyEvent>& events) {
    if (events.empty()) return true;
    if (events.size() > kMaxPatchedEvents) return false;
    // A patch reads every changed item on this thread; on a share, or a drive mapped to one, that
    // is a wait on the server, so the folder is read again on a worker instead.
    if (fs::IsRemotePath(folder)) return false;
    app::ListingSnapshot first_changed;
    for (app::Pane* pane : state.tabs.Panes()) {
        if (pane->path != folder || !pane->listing) continue;
        // The shown listing is shared and immutable: the batch is applied to a copy, with room for
        // the rows it may add so that they never move the whole copy again.
        auto patched = std::make_shared<std::vector<fs::DirEntry>>();
        patched->reserve(pane->listing->size() + events.size());
        patched->assign(pane->listing->begin(), pane->listing->end());
        {
            // The grouping scope is set up from this pane's own mode and lasts just for the patch,
            // because panes of one folder can differ in grouping and in sorting.
            const int32_t group_mode = EffectiveGroupMode(*pane);
            const app::GroupScope scope(static_cast<unsigned>(group_mode), folder);
            if (app::ApplyDirectoryChanges(*patched, folder, events, pane->sort_column, pane->sort_direction) !=
                app::kChangesApplied) {
                return false;
            }
        }

        SelectionMemo memo;
        // Rows are positions and shift when items come or go, so the selection is remembered by
        // name. This has to happen before SetListing, while the row numbers still refer to the old
        // listing.
        if (pane->SelectedCount() > 0) {
            const uint64_t count = pane->RowCount();
            for (const int32_t row : pane->SelectedRows()) {
                // Rows outside the current count are left out, so EntryAt is not called with an
                // invalid index.
                if (static_cast<uint64_t>(row) < count) memo.names.push_back(pane->EntryAt(static_cast<uint64_t>(row)).name);
            }
            if (pane->caret >= 0 && static_cast<uint64_t>(pane->caret) < count) {
                memo.caret_name = pane->EntryAt(static_cast<uint64_t>(pane->caret)).name;
                memo.old_listing = pane->listing;
                memo.old_caret = pane->caret;
            }
            // A renamed item stays selected under its new name, also when only its letter case
            // changed.
            for (const fs::DirNotifyEvent& event : events) {
                if (event.action != kFileActionRenamedNewName || event.old_name.empty()) continue;
                for (std::wstring& name : memo.names) {
                    // Without this, renaming a.txt to b.txt would leave the memo asking for a name
                    // that the new listing does not have, and the item would lose its selection.
                    if (EqualsIgnoringCase(name, event.old_name)) name = event.name;
                }
                if (EqualsIgnoringCase(memo.caret_name, event.old_name)) memo.caret_name = event.name;
            }
        }

        app::ListingSnapshot installed = std::move(patched);
        pane->SetListing(installed);
        pane->last_result_merged = true;
        if (memo.names.empty()) {
            // With nothing selected, an existing caret stays at its row. Only a pane that has rows
            // but no caret, such as one that was empty before, gets a fresh selection state.
            if (pane->RowCountClamped() > 0 && pane->caret < 0) pane->ResetSelection();
        } else {
            RestoreSelectionAfterReload(*pane, memo, &state.places);
        }
        if (!first_changed) first_changed = std::move(installed);
    }
    if (!first_changed) return false;
    // The cache takes the listing of the first patched pane, so a later visit to the folder starts
    // from the changed content. The listing is shared with that pane, not copied.
    state.listingCache.Put(folder, first_changed);
    return true;
}

bool ApplySingleChange(AppState& state, const std::wstring& folder, const fs::DirNotifyEvent& event) {
    return ApplyChangesToPanes(state, folder, std::vector<fs::DirNotifyEvent>{event});
}

// Called when a listing of a network folder has arrived; it sets the pace of the next polls. The
// generation tells the answer to a poll from a listing requested for another reason.
void NoteNetworkFolderListed(AppState& state, const std::wstring& folder, uint64_t generation, bool changed,
                             double enumeration_ms, uint64_t now) {
    UnwatchedFolderPoll& poll = state.shared.unwatchedPolls[folder];
    const bool own = poll.poll_generation != 0 && poll.poll_generation == generation;
    if (own && !changed) {
        // Only a poll that found nothing new slows the polling down: the interval goes from the
        // minimum to twice, then four times that, up to the maximum. A change, or a listing
        // requested elsewhere, brings it back to the minimum.
        poll.interval_ms = std::min(poll.interval_ms * 2, kUnwatchedPollMaxMs);
    } else {
        poll.interval_ms = kUnwatchedPollMinMs;
    }
    poll.poll_generation = 0;
    // Zero stands for "no arrival seen yet", so an arrival at tick 0 is stored as 1.
    poll.arrived_tick = now != 0 ? now : 1;
    poll.enumeration_ms = enumeration_ms;
}

namespace {

// The full pass over one window's network folders without a working watch; true when any was
// sent to be listed again.
bool PollUnwatchedNetworkFolders(AppState& state, uint64_t now) {
    // Several panes may show one folder; without duplicates each folder is polled at most once in
    // a pass.
    std::vector<std::wstring> folders = CurrentWindowFolderPaths(state);
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    bool polled = false;
    for (const std::wstring& folder : folders) {
        // Watched folders report their changes themselves, and a folder that is already loading
        // needs no second request.
        if (!fs::IsUncPath(folder) || state.shared.watchSync.IsWatching(folder) || AnyPaneLoading(state, folder)) {
            continue;
        }
        const std::vector<app::Pane*> panes = state.tabs.Panes();
        // One pane that is offline or has no listing yet keeps the whole folder out of the
        // polling.
        const bool skip = std::any_of(panes.begin(), panes.end(), [&](const app::Pane* pane) {
            return pane->path == folder && (!pane->listing || pane->offline);
        });
        if (skip) continue;
        UnwatchedFolderPoll& poll = state.shared.unwatchedPolls[folder];
        // A folder whose listing has not been seen arriving starts its clock now.
        if (poll.arrived_tick == 0) poll.arrived_tick = now != 0 ? now : 1;
        // An earlier poll is still unanswered; NoteNetworkFolderListed sets this back to zero.
        if (poll.poll_generation != 0) continue;
        const auto enumeration_wait =
            static_cast<uint64_t>(poll.enumeration_ms * kUnwatchedPollEnumerationFactor);
        // The longer wait wins, so a slow server is not asked again right after each long listing.
        // With an interval of 5000 ms, a scaled listing time of 12000 ms and an arrival at tick
        // 100000, the next poll is not sent before tick 112000.
        const uint64_t wait = std::max(poll.interval_ms, enumeration_wait);
        if (now < poll.arrived_tick + wait) continue;
        ReloadTabsShowing(state, folder, kReloadReasonBackground);
        const auto sent = std::find_if(panes.begin(), panes.end(), [&](const app::Pane* pane) {
            return pane->path == folder && pane->requested_generation != 0;
        });
        if (sent != panes.end()) {
            // The generation of the request just made is kept so that its answer can be
            // recognised. If no pane took up a request, nothing is stored and the next full pass
            // tries again.
            poll.poll_generation = (*sent)->requested_generation;
            polled = true;
        }
    }
    return polled;
}

}  // namespace

// Works in a fixed order: sort the batches, note modified names, patch structural changes, refresh
// the names that are due, then poll. Each folder it deals with is added to the handled list, which
// is shared across the windows. Returns true when panes were patched or a reload was requested.
bool ApplyDirectoryChangesToWindow(AppState& state, const std::vector<FolderChangeBatch>& batches,
                                   const std::vector<ChangedName>& due_names, bool full_pass, uint64_t now,
                                   std::vector<std::wstring>& handled) {
    bool changed = false;
    PerFolder<std::wstring> modified;
    PerFolder<fs::DirNotifyEvent> gathered;
    for (const FolderChangeBatch& batch : batches) {
        const std::wstring folder = fs::ToExtendedPath(batch.folder);
        if (folder.empty()) continue;
        // A rescan means the single events no longer describe the folder, so the whole of it is
        // read again.
        if (batch.rescan) {
            if (!AnyPaneShows(state, folder)) continue;
            AddHandled(handled, folder);
            ForgetChangedNames(state, folder);
            state.listingCache.MarkStale(folder);
            // With a listing already on its way no second one is requested; the stale mark alone
            // records that the cached content is out of date.
            if (!AnyPaneLoading(state, folder)) {
                ReloadTabsShowing(state, folder, kReloadReasonFileChange);
                changed = true;
            }
            // Events gathered from earlier batches of this folder are dropped, as the new listing
            // takes their place.
            gathered.Clear(folder);
            modified.Clear(folder);
            continue;
        }
        if (AnyPaneLoading(state, folder)) {
            // The listing on its way will already show these changes.
            AddHandled(handled, folder);
            state.listingCache.MarkStale(folder);
            continue;
        }
        for (const fs::DirNotifyEvent& event : batch.events) {
            if (event.action == kFileActionModified) {
                modified.For(folder).push_back(event.name);
            } else {
                gathered.For(folder).push_back(event);
            }
        }
    }

    for (const auto& [folder, names] : modified.Items()) {
        // Noted even when no pane of this window shows the folder; the name then comes due later
        // and ProcessDirectoryChanges marks the cached listing stale.
        if (!names.empty()) NoteChangedNames(state, folder, names, now + kChangedNameDelayMs);
    }

    for (const auto& [folder, events] : gathered.Items()) {
        if (events.empty() || !AnyPaneShows(state, folder)) continue;
        AddHandled(handled, folder);
        // The compound assignment evaluates its right side each time, so an earlier change does
        // not stop later folders from being patched.
        changed |= PatchOrReload(state, folder, events);
    }

    // The due names come after the structural changes, so they are applied to rows that already
    // reflect additions, removals and renames. They are gathered per folder so that each listing
    // is copied once, not once for each name.
    PerFolder<fs::DirNotifyEvent> refreshed;
    for (const ChangedName& record : due_names) {
        if (!AnyPaneShows(state, record.folder)) continue;
        AddHandled(handled, record.folder);
        if (AnyPaneLoading(state, record.folder)) {
            state.listingCache.MarkStale(record.folder);
            continue;
        }
        refreshed.For(record.folder).push_back(fs::DirNotifyEvent{kFileActionModified, record.name, {}});
    }
    for (const auto& [folder, events] : refreshed.Items()) {
        if (!events.empty()) changed |= PatchOrReload(state, folder, events);
    }

    if (full_pass) changed |= PollUnwatchedNetworkFolders(state, now);

    if (changed && state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
    return changed;
}

// The batches are taken out of the queue once and then shown to all windows. Taking them per
// window would leave the later windows with nothing.
void ProcessDirectoryChanges(AppState& state, uint64_t now) {
    const std::vector<FolderChangeBatch> batches = state.shared.folderChanges->TakeAll();

    std::vector<ChangedName> due;
    std::vector<ChangedName>& waiting = state.shared.changedNames;
    for (auto it = waiting.begin(); it != waiting.end();) {
        // Due records leave the shared list before the windows run. Names that the windows note
        // during this call have a new due time and wait for a later one.
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = waiting.erase(it);
        } else {
            ++it;
        }
    }

    const bool full_pass = now >= state.shared.lastFullChangePassTick + kFullChangePassMs;
    if (full_pass) state.shared.lastFullChangePassTick = now;
    // The tick of a full pass is stored above this return, and a full pass goes on even without
    // any changes, since the polling depends on it.
    if (batches.empty() && due.empty() && !full_pass) return;

    std::vector<std::wstring> handled;
    std::unordered_set<std::wstring> shown_network;
    ForEachWindow(state, [&](AppState& window) {
        ApplyDirectoryChangesToWindow(window, batches, due, full_pass, now, handled);
        if (!full_pass) return;
        // The network folders are collected from all windows before schedules are dropped, so a
        // folder shown only in the second window keeps its polling interval.
        for (const std::wstring& folder : CurrentWindowFolderPaths(window)) {
            if (fs::IsUncPath(folder)) shown_network.insert(folder);
        }
    });

    for (const FolderChangeBatch& batch : batches) {
        const std::wstring folder = fs::ToExtendedPath(batch.folder);
        if (folder.empty() || IsHandled(handled, folder)) continue;
        // A batch of modifications alone does not make the cache stale here, because its names
        // were noted and follow when they are due. Additions, removals, renames and rescans take
        // effect at once.
        const bool structural =
            batch.rescan || std::any_of(batch.events.begin(), batch.events.end(), [](const fs::DirNotifyEvent& event) {
                return event.action != kFileActionModified;
            });
        if (!structural) continue;
        ForgetChangedNames(state, folder);
        state.listingCache.MarkStale(folder);
    }
    for (const ChangedName& record : due) {
        // No window refreshed this item, so the cached listing still holds its old details.
        if (!IsHandled(handled, record.folder)) state.listingCache.MarkStale(record.folder);
    }
    // The poll schedules of network folders that no window shows any more are dropped.
    if (full_pass) std::erase_if(state.shared.unwatchedPolls, [&](const auto& item) { return !shown_network.contains(item.first); });
}

void ProcessDirectoryChanges(AppState& state) { ProcessDirectoryChanges(state, GetTickCount64()); }

// Moves panes at or below the renamed folder to its new path, along with their history entries,
// and then reloads them. The watches are brought up to date once at the end, after all windows
// have their new paths.
void FollowRenamedFolder(AppState& state, const std::wstring& old_path, const std::wstring& new_path) {
    // A drive or share root is never renamed as a folder; a change of letter case is followed.
    const LocationRename rename = LocationRename::Make(fs::ToExtendedPath(old_path), fs::ToExtendedPath(new_path));
    if (!rename.valid) return;
    const std::wstring& from = rename.old_location;
    const std::wstring& to = rename.new_location;
    bool any_window = false;
    ForEachWindow(state, [&](AppState& window) {
        std::vector<std::wstring> moved;
        for (app::Pane* pane : window.tabs.Panes()) {
            std::wstring rebased;
            // History is rewritten even in panes that now show another place; otherwise going back
            // would lead to a path that no longer exists.
            for (std::wstring& entry : pane->back_paths) {
                if (Rebase(entry, from, to, rebased)) entry = rebased;
            }
            for (std::wstring& entry : pane->forward_paths) {
                if (Rebase(entry, from, to, rebased)) entry = rebased;
            }
            if (Rebase(pane->path, from, to, rebased)) {
                pane->path = rebased;
                // A listing requested under the old path is no longer waited for. The reload below
                // makes its own request.
                pane->requested_generation = 0;
                moved.push_back(rebased);
            }
        }
        // A window in which only history entries changed shows the same content as before and
        // needs no reload.
        if (moved.empty()) return;
        any_window = true;
        std::sort(moved.begin(), moved.end());
        moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
        // Runs after all panes of the window have their new paths, once per location, so two tabs
        // on the same folder do not trigger two reloads.
        for (const std::wstring& location : moved) ReloadTabsShowing(window, location, kReloadReasonOperation);
        if (window.hwnd != nullptr) InvalidateRect(window.hwnd, nullptr, FALSE);
    });
    if (any_window) SyncVisibleWatches(state);
}

}  // namespace quorl
