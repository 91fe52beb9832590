#include "app/window/operation_events.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/commands/operation_results.h"
#include "app/commands/clipboard_bookkeeping.h"
#include "app/commands/clipboard_files.h"
#include "app/commands/theme_colours.h"
#include "app/window/conflict_prompt.h"
#include "app/window/shell_failure_box.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/directory_changes.h"
#include "app/file_tools/duplicate_finder.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/places/places_follow.h"
#include "app/places/place_existence.h"
#include "app/places/window_ops/sidebar_refresh.h"
#include "app/places/window_ops/tag_ads.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_registry.h"
#include "fs/path_forms.h"
#include "ops/ops_manager.h"
#include "ui/view_model/window_ops/recycle_occupancy.h"

namespace quorl {

namespace {

// Reload modes of ReloadActiveTab: a reload after the history's own moves, and one after an
// operation changed the folder.
constexpr int kReloadHistory = 2;
constexpr int kReloadOperation = 3;

using ops::OpType;

bool IsType(uint32_t type, uint32_t kind) { return type == kind; }

bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() &&
           CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
               CSTR_EQUAL;
}

// The folder that holds the item, in extended form; empty for a root (which has no parent to read
// again) and for paths that cannot be normalised.
std::wstring ParentFolderOf(const std::wstring& path) {
    if (path.empty() || fs::IsVirtualPath(path)) return {};
    const std::wstring item = fs::ToExtendedPath(path);
    if (item.empty()) return {};
    std::wstring parent;
    try {
        parent = fs::ParentDirectory(item);
    } catch (const std::runtime_error&) {
        return {};
    }
    return parent == item ? std::wstring() : parent;
}

// Whether the last name of the path is a plain name: not empty, not "." or "..", and not made of
// dots and spaces alone, which the full-path form drops or resolves. Two such paths with one text
// before their last separator have one parent folder.
bool EndsInPlainName(std::wstring_view path, size_t separator) {
    const std::wstring_view name = path.substr(separator + 1);
    return name.find_first_not_of(L". ") != std::wstring_view::npos;
}

// The folders a message makes stale, each marked once however many records name it. A message
// that moves thousands of files names few folders: the text before the last separator of each
// path is remembered, so that each folder is normalised once and not once per path. The paths
// belong to the message's records, which outlive this object.
class StaleFolders {
public:
    void AddParentOf(const std::wstring& path) {
        const size_t separator = path.find_last_of(L"\\/");
        const bool plain = separator != std::wstring::npos && separator > 0 && EndsInPlainName(path, separator);
        const std::wstring_view text = plain ? std::wstring_view(path).substr(0, separator) : std::wstring_view();
        if (plain && seen_text_.contains(text)) return;
        // Remembered only once its folder is marked: a path whose full form fails adds nothing,
        // and another path in the same folder may still succeed.
        if (Add(ParentFolderOf(path)) && plain) seen_text_.insert(text);
    }
    bool Add(std::wstring folder) {
        if (folder.empty()) return false;
        std::wstring key = folder;
        for (wchar_t& c : key) {
            if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        }
        if (seen_.insert(std::move(key)).second) folders_.push_back(std::move(folder));
        return true;
    }
    void MarkIn(fs::ListingCache& cache) const {
        for (const std::wstring& folder : folders_) cache.MarkStale(folder);
    }

private:
    std::unordered_set<std::wstring_view> seen_text_;
    std::unordered_set<std::wstring> seen_;
    std::vector<std::wstring> folders_;
};

// A hash of a path that two texts equal ignoring case (as the system compares names) always
// share: ASCII letters are folded, and every other letter, with the ASCII letters that one of
// them upper-cases to ("\u0131" to "I", "\u017F" to "S"), hashes as one placeholder.
class LooseHash {
public:
    void Add(wchar_t c) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c >= 0x80 || c == L'i' || c == L's') c = 0xFFFF;
        value_ = (value_ ^ static_cast<uint64_t>(c)) * 1099511628211ULL;
    }
    uint64_t Value() const { return value_; }

private:
    uint64_t value_ = 14695981039346656037ULL;
};

uint64_t LooseHashOf(std::wstring_view text) {
    LooseHash hash;
    for (const wchar_t c : text) hash.Add(c);
    return hash.Value();
}

// The places that follow a moved or renamed path, outside the places catalog: the locations and
// histories of every window's panes, the sidebar's places and the tray's items. Each of them
// follows a move whose source is the path itself or a folder above it; the index holds a loose
// hash of every such folder, so that a move that can reach none of them is passed over without a
// walk over all of them. A move that may reach one goes the whole way, and the index is made
// again from what it left.
class FollowedPaths {
public:
    explicit FollowedPaths(AppState& state) : state_(state) {}

    // Whether a move from `from` may change any followed path; false only when none can change.
    bool MayFollow(const std::wstring& from) {
        if (stale_) Rebuild();
        if (from.empty()) return false;
        // Extended paths without forward slashes are their own extended form.
        const bool extended = from.starts_with(L"\\\\?\\") && from.find(L'/') == std::wstring::npos;
        return hashes_.contains(LooseHashOf(extended ? from : fs::ToExtendedPath(from)));
    }
    void Changed() { stale_ = true; }

private:
    // Every text that a path lies at or below: its prefixes that end before a separator, after
    // one, or at its end.
    void AddPrefixes(const std::wstring& path) {
        LooseHash hash;
        for (size_t i = 0; i < path.size(); ++i) {
            if (path[i] == L'\\' && i > 0) hashes_.insert(hash.Value());
            hash.Add(path[i]);
            if (path[i] == L'\\') hashes_.insert(hash.Value());
        }
        if (!path.empty()) hashes_.insert(hash.Value());
    }
    void Rebuild() {
        hashes_.clear();
        ForEachWindow(state_, [this](AppState& window) {
            for (const app::Pane* pane : window.tabs.Panes()) {
                AddPrefixes(pane->path);
                for (const std::wstring& entry : pane->back_paths) AddPrefixes(entry);
                for (const std::wstring& entry : pane->forward_paths) AddPrefixes(entry);
            }
        });
        for (const app::PlaceSection& section : state_.placeSections) {
            for (const app::PlaceItem& item : section.items) {
                if (item.special_item.empty()) AddPrefixes(item.path);
            }
        }
        for (const app::TrayGroup& group : state_.tray.groups) {
            for (const app::TrayItem& item : group.items) AddPrefixes(item.path);
        }
        stale_ = false;
    }

    AppState& state_;
    std::unordered_set<uint64_t> hashes_;
    bool stale_ = true;
};

// Whether every moved source is one of the cut paths.
bool MovesExactlyCut(const std::vector<std::wstring>& sources, const std::vector<std::wstring>& cut) {
    if (sources.empty() || cut.empty()) return false;
    return std::all_of(sources.begin(), sources.end(), [&cut](const std::wstring& source) {
        return std::any_of(cut.begin(), cut.end(), [&source](const std::wstring& path) {
            return EqualIgnoringCase(source, path) || EqualIgnoringCase(fs::ToExtendedPath(source), fs::ToExtendedPath(path));
        });
    });
}

// Moved, renamed and copied items arrive pairwise; a record without targets pairs nothing.
size_t PairCount(const ops::AffectedPathRecord& record) {
    return std::min(record.sources.size(), record.targets.size());
}

// The items that the moves of a message took from their places reach the pending cut together, so
// that a cut of many items is compared once per message, not once per record. Once every item of a
// cut that a paste consumed has been moved, the clipboard's copy of the cut names items that are
// gone: it is marked performed, so that no program pastes it again.
class PendingCutMoves {
public:
    explicit PendingCutMoves(PendingCut& cut) : cut_(cut) {}
    void Add(const ops::AffectedPathRecord& record) {
        if (cut_.sequence == 0 || !IsType(record.type, OpType::Move)) return;
        sources_.insert(sources_.end(), record.sources.begin(),
                        record.sources.begin() + static_cast<std::ptrdiff_t>(PairCount(record)));
    }
    void Flush() {
        if (sources_.empty() || !RecordMovedSources(cut_, sources_)) return;
        MarkCutPerformed(cut_.sequence, cut_.paths);
        cut_ = PendingCut{};
    }

private:
    PendingCut& cut_;
    std::vector<std::wstring> sources_;
};

// What the records of one message ask of the views that are reloaded at most once per message.
struct Reloads {
    bool recycleBin = false;
    bool starredAndRecent = false;
};

// The moves of a message reach the places catalog together, in one pass over it; a copy or a
// deletion applies the moves gathered before it first, so that every record sees the catalog as the
// records before it left it.
class CatalogMoves {
public:
    explicit CatalogMoves(app::PlacesCatalog& catalog) : catalog_(catalog) {}
    void Add(const std::wstring& from, const std::wstring& to) { moves_.emplace_back(from, to); }
    void Flush() {
        if (moves_.empty()) return;
        app::MoveCatalogPaths(catalog_, moves_);
        moves_.clear();
    }

private:
    app::PlacesCatalog& catalog_;
    std::vector<std::pair<std::wstring, std::wstring>> moves_;
};

void ApplyByType(AppState& state, const ops::AffectedPathRecord& record, CatalogMoves& catalog_moves,
                 FollowedPaths& followed, std::vector<std::wstring>& moved, Reloads& reloads) {
    const uint32_t type = record.type;
    const bool move = IsType(type, OpType::Move);
    if (move || IsType(type, OpType::Rename) || IsType(type, OpType::BatchRename)) {
        for (size_t i = 0; i < PairCount(record); ++i) {
            const std::wstring& from = record.sources[i];
            const std::wstring& to = record.targets[i];
            catalog_moves.Add(from, to);
            if (followed.MayFollow(from)) {
                RebasePlacePaths(state.placeSections, from, to);
                FollowRenamedFolder(state, from, to);
                state.tray.FollowMovedPath(from, to);
                followed.Changed();
            }
            moved.push_back(to);
        }
        if (move && MovesExactlyCut(record.sources, state.cutPaths)) state.cutPaths.clear();
    } else if (IsType(type, OpType::Delete) || IsType(type, OpType::PermanentDelete)) {
        catalog_moves.Flush();
        for (const std::wstring& source : record.sources) state.places.ForgetPathEntries(source);
        app::DropDuplicatePaths(state.duplicates, record.sources);
        state.tray.RemovePaths(record.sources);
        followed.Changed();
    } else if (IsType(type, OpType::Copy)) {
        catalog_moves.Flush();
        for (size_t i = 0; i < PairCount(record); ++i) {
            state.places.CopyPathEntries(record.sources[i], record.targets[i]);
            moved.push_back(record.targets[i]);
        }
    }
    if (IsType(type, OpType::Delete) || IsType(type, OpType::PermanentDelete) || IsType(type, OpType::Restore) ||
        IsType(type, OpType::EmptyRecycleBin)) {
        ApplyRecycleOperation(state, static_cast<int32_t>(type), record.sources.size(), GetTickCount64(), false);
        reloads.recycleBin = true;
    }
    reloads.starredAndRecent = true;
}

bool CreatesItem(uint32_t type) { return IsType(type, OpType::NewFolder) || IsType(type, OpType::NewTextDocument); }

bool TransfersItems(uint32_t type) { return IsType(type, OpType::Copy) || IsType(type, OpType::Move); }

}  // namespace

void ResolveCreatedItems(AppState& state, const ops::AffectedPathRecord& record) {
    if (record.seq == 0) return;
    const bool created = CreatesItem(record.type);
    if (!created && !TransfersItems(record.type)) return;
    for (app::Pane* pane : state.tabs.Panes()) {
        if (!created) {
            pane->pending_selections.ResolveItems(record.seq, pane->path, pane->view_serial, record.targets);
            continue;
        }
        for (const std::wstring& target : record.targets) {
            pane->pending_selections.Resolve(record.seq, pane->path, pane->view_serial, target);
        }
    }
}

void RefreshPanesAfterOperation(AppState& state, const ops::AffectedPathRecord& record) {
    if (record.seq == 0) return;
    std::vector<std::wstring> folders;
    const bool created = CreatesItem(record.type);
    if (created) {
        for (const std::wstring& target : record.targets) {
            std::wstring folder = ParentFolderOf(target);
            if (!folder.empty()) folders.push_back(std::move(folder));
        }
    } else if (TransfersItems(record.type)) {
        // A transfer reports every file it wrote, mostly into few folders: each folder's text is
        // taken once.
        std::unordered_set<std::wstring_view> seen;
        for (const std::wstring& target : record.targets) {
            const size_t slash = target.find_last_of(L"\\/");
            if (slash == std::wstring::npos) continue;
            const std::wstring_view folder = std::wstring_view(target).substr(0, slash);
            if (seen.insert(folder).second) folders.emplace_back(folder);
        }
    } else {
        return;
    }
    std::vector<std::wstring> locations;
    for (app::Pane* pane : state.tabs.Panes()) {
        for (const std::wstring& folder : folders) {
            if (!pane->pending_selections.AwaitsOperation(record.seq, pane->path, folder)) continue;
            // The pane now knows which row to select once its reload lists the new item.
            if (created) pane->pending_selections.Resolve(record.seq, pane->path, pane->view_serial, record.targets.front());
            if (std::find(locations.begin(), locations.end(), pane->path) == locations.end()) {
                locations.push_back(pane->path);
            }
            break;
        }
    }
    for (const std::wstring& location : locations) ReloadTabsShowing(state, location, kReloadOperation);
}

void FinishOperationWaits(AppState& state, const ops::OperationResult& result) {
    state.tray.CompleteOperation(result.taskSeq, result.removedSources);
    std::vector<std::wstring> reload;
    std::erase_if(state.operationWaits, [&](const OperationWait& wait) {
        if (wait.operation != result.taskSeq) return false;
        reload.push_back(wait.location);
        return true;
    });
    for (const std::wstring& location : reload) ReloadTabsShowing(state, location, kReloadOperation);
    for (app::Pane* pane : state.tabs.Panes()) {
        // What a cancelled or failed copy managed before it stopped is no result the user asked
        // for; it is not selected.
        if (result.finished) {
            pane->pending_selections.RemoveUnresolved(result.taskSeq);
        } else {
            pane->pending_selections.RemoveOperation(result.taskSeq);
        }
    }
}

LRESULT HandleOperationEvents(AppState& state) {
    // Taken first: the boxes run a modal loop, and the events after them are read afresh.
    ShowShellFailures(state.hwnd, state.ops.TakeShellFailures());
    const ops::OpStatus status = state.ops.GetStatus();
    ShowOperationResult(state, true);

    if (state.ops.finished.exchange(false)) {
        if (state.activePane != nullptr) state.listingCache.MarkStale(state.activePane->path);
        ReloadActiveTab(state, kReloadHistory);
        ReloadRecycleBinTabs(state, false);
    }

    std::vector<ops::OperationResult> results = state.ops.TakeOperationResults();
    std::vector<ops::AffectedPathRecord> records = state.ops.TakeOperationPaths();

    bool sidebar_changed = false;
    // A new outcome, not every progress step, changes what the drives hold.
    if (status.outcomeCounter == state.lastOperationChange && records.empty()) {
        if (results.empty()) {
            if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
            return 0;
        }
    } else {
        sidebar_changed = true;
        state.lastOperationChange = status.outcomeCounter;
        // An operation changes the free space of the drives, not the drives themselves.
        RequestSidebarRefresh(state, false);
    }

    StaleFolders stale;
    std::vector<std::wstring> moved;
    Reloads reloads;
    CatalogMoves catalog_moves(state.places);
    PendingCutMoves cut_moves(state.clipboard.pendingCut);
    FollowedPaths followed(state);
    // The operations that panes wait on; reloads in the loop only drop such waits, so a record of
    // any other operation has no pane to refresh.
    std::unordered_set<uint64_t> awaited;
    for (const app::Pane* pane : state.tabs.Panes()) {
        for (const app::PendingSelection& pending : pane->pending_selections.records) awaited.insert(pending.op_id);
    }
    for (const ops::AffectedPathRecord& record : records) {
        for (const std::wstring& source : record.sources) stale.AddParentOf(source);
        for (const std::wstring& target : record.targets) stale.AddParentOf(target);
        for (const std::wstring& folder : record.refreshFolders) stale.Add(folder);
        if (record.done) continue;
        if (awaited.contains(record.seq)) {
            ResolveCreatedItems(state, record);
            RefreshPanesAfterOperation(state, record);
            followed.Changed();
        }
        ApplyByType(state, record, catalog_moves, followed, moved, reloads);
        cut_moves.Add(record);
    }
    catalog_moves.Flush();
    cut_moves.Flush();
    stale.MarkIn(state.listingCache);
    // Reloading these views once shows what reloading them after every record would show.
    if (reloads.recycleBin) ReloadRecycleBinTabs(state, false);
    if (reloads.starredAndRecent) {
        RefreshStarredTabs(state);
        RefreshRecentTabs(state);
    }

    if (!moved.empty()) {
        std::vector<TagAdsUpdate> updates = BuildTagAdsUpdates(state.places, moved, true);
        if (!updates.empty()) QueueTagAds(state, std::move(updates));
    }

    for (const ops::OperationResult& result : results) FinishOperationWaits(state, result);

    if (sidebar_changed && state.activePane != nullptr) {
        state.listingCache.MarkStale(state.activePane->path);
        ReloadActiveTab(state, kReloadOperation);
    }
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
    return 0;
}

}  // namespace quorl
