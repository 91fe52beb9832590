#pragma once

// Changes on disk in the folders that the windows show. The directory watches queue their batches
// for the UI thread; the main timer takes them, patches the shown listings in place (keeping the
// selection and following renames), coalesces writes to one file for 100 ms, reloads the panes when
// a batch cannot be applied, and polls the shown network folders that have no working watch.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "fs/dir_notify_event.h"
#include "ui/view_model/window_ops/visible_watches.h"

namespace quorl {

class AppState;

// FILE_ACTION_MODIFIED and FILE_ACTION_RENAMED_NEW_NAME.
inline constexpr uint32_t kFileActionModified = 3;
inline constexpr uint32_t kFileActionRenamedNewName = 5;
// More events than this in one batch are not patched in: the panes reload instead.
inline constexpr size_t kMaxPatchedEvents = 512;
// How long a modified file waits for further writes before its row is refreshed.
inline constexpr uint64_t kChangedNameDelayMs = 100;
// The spacing of the passes over the shown network folders without a working watch.
inline constexpr uint64_t kFullChangePassMs = 1000;
// The poll spacing of one unwatched network folder: from 1 s, doubled after every poll that found
// no change, up to 30 s; never less than ten times the folder's last enumeration time.
inline constexpr uint64_t kUnwatchedPollMinMs = 1000;
inline constexpr uint64_t kUnwatchedPollMaxMs = 30000;
inline constexpr double kUnwatchedPollEnumerationFactor = 10.0;

// A modified file whose row is refreshed once `due` (a tick count) has passed.
struct ChangedName {
    std::wstring folder;
    std::wstring name;
    uint64_t due = 0;
};

// The poll schedule of one shown network folder without a working watch. A poll is sent only when
// no listing of the folder is outstanding and at least `interval_ms` (and ten times the last
// enumeration time) has passed since the previous listing arrived.
struct UnwatchedFolderPoll {
    // The generation of the poll's own listing request; 0 when none is outstanding.
    uint64_t poll_generation = 0;
    // When the last listing of the folder arrived (0 before any), and how long it enumerated.
    uint64_t arrived_tick = 0;
    double enumeration_ms = 0.0;
    uint64_t interval_ms = kUnwatchedPollMinMs;
};

// Whether a pane of any layout tab of the window has exactly this path, and whether such a pane has
// a listing request outstanding.
bool AnyPaneShows(const AppState& state, const std::wstring& folder);
bool AnyPaneLoading(const AppState& state, const std::wstring& folder);

// Notes modified names of a folder for a refresh at `due`: a record of the same folder and the same
// name (ignoring case) takes the new due tick and the name as now written; other names are appended.
void NoteChangedNames(AppState& state, const std::wstring& folder, const std::vector<std::wstring>& names,
                      uint64_t due);
void NoteChangedName(AppState& state, const std::wstring& folder, const std::wstring& name, uint64_t due);
// Removes every changed-name record of the folder (exact path comparison).
void ForgetChangedNames(AppState& state, const std::wstring& folder);

// The main timer's step: takes the queued batches and the due changed names and applies them to
// every registered window (or only this one when it is not registered). `now` is the tick count.
void ProcessDirectoryChanges(AppState& state, uint64_t now);
void ProcessDirectoryChanges(AppState& state);

// Applies the batches and the due names to one window; every folder that a pane of the window took
// care of is added to `handled`. True when anything was applied or reloaded.
bool ApplyDirectoryChangesToWindow(AppState& state, const std::vector<FolderChangeBatch>& batches,
                                   const std::vector<ChangedName>& due_names, bool full_pass, uint64_t now,
                                   std::vector<std::wstring>& handled);

// Patches one batch into every pane of the window that shows exactly the folder and has a listing,
// keeping the selection and following renames. False when the batch cannot be patched (more than
// 512 events, an event the listing code cannot apply, or a folder on the network, whose items are
// never read on the UI thread): the caller reloads.
bool ApplyChangesToPanes(AppState& state, const std::wstring& folder, const std::vector<fs::DirNotifyEvent>& events);
bool ApplySingleChange(AppState& state, const std::wstring& folder, const fs::DirNotifyEvent& event);

// Keeps panes and their back and forward history on a folder that the program itself moved or
// renamed: locations at or below the old path take the new prefix and reload.
void FollowRenamedFolder(AppState& state, const std::wstring& old_path, const std::wstring& new_path);

// Called when a listing of a shown network folder arrives: advances the folder's poll schedule. A
// listing the poll asked for doubles the spacing when it found nothing new and brings it back to
// 1 s when it did; any other listing (a user's reload or a navigation) brings it back to 1 s.
void NoteNetworkFolderListed(AppState& state, const std::wstring& folder, uint64_t generation, bool changed,
                             double enumeration_ms, uint64_t now);

}  // namespace quorl
