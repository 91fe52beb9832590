#pragma once

// The file-name index engine: one index of every file and folder of the indexed volumes, held as a
// mapped base snapshot with an in-memory overlay on top. Node ids 0 .. base count - 1 are the
// base's nodes, the overlay's follow; a base node is never written, every change to it lives in
// its override. `index_lock` guards all index content: writers hold it exclusive, readers shared.
//
// The class is one object whose members are spread over files by topic; each group below says
// which file holds its code.

#include <windows.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/unique_handle.h"
#include "index/engine/change_feed.h"
#include "index/engine/change_journal.h"
#include "index/engine/clocks.h"
#include "index/engine/delta_log.h"
#include "index/engine/directory_watch.h"
#include "index/engine/index_feed.h"
#include "index/engine/folder_totals.h"
#include "index/engine/frn_pair_list.h"
#include "index/engine/journal_lock_holds.h"
#include "index/engine/journal_watcher.h"
#include "index/engine/mapped_index.h"
#include "index/engine/match_set.h"
#include "index/engine/node_records.h"
#include "index/engine/query_result.h"
#include "index/engine/pinyin_bigrams.h"
#include "index/engine/slim_lock.h"
#include "index/engine/usn_record.h"
#include "index/engine/volume_access.h"
#include "index/engine/volume_scan.h"
#include "index/host/stage_timing.h"
#include "index/host/stage_totals.h"

namespace quorl::index {

struct Query;
struct FileNameQuery;
struct UsnApplyContext;
class DirVisibility;
// The parsed query under a name of its own, since the engine's member `Query` runs one.
using ParsedQuery = Query;

// What GetPathIndexState answers for a folder.
inline constexpr uint8_t kPathIndexed = 1;
inline constexpr uint8_t kPathIndexNotReady = 3;
inline constexpr uint8_t kPathVolumeNotIndexed = 4;
inline constexpr uint8_t kPathNotIndexed = 5;

// The overlay's name pool is compacted when this many units, and a quarter of it, are waste.
inline constexpr uint64_t kNameWasteCompactionUnits = 1048576;
inline constexpr uint64_t kNameCompactionIntervalMs = 60000;

// What the host's window is told in wParam; lParam is always 0.
inline constexpr WPARAM kNotifyProgress = 0;  // the status or the progress changed
inline constexpr WPARAM kNotifyReady = 1;     // an index is ready
inline constexpr WPARAM kNotifyChanged = 2;   // a pass changed the index

// The worker's rhythm: its longest wait, the reload of the volume list, the delta-log flush, and
// the wait before a volume whose single rebuild failed, or that was just rebuilt, is rebuilt again.
inline constexpr DWORD kWorkerWaitMs = 15000;
inline constexpr uint64_t kVolumeListReloadMs = 30000;
inline constexpr uint64_t kDeltaFlushIntervalMs = 15000;
inline constexpr uint64_t kVolumeRebuildPauseMs = 60000;

class Engine {
public:
    // One indexed NTFS volume.
    struct VolState {
        // Names that left the volume, by file reference, remembered for the journal's later records.
        std::unordered_map<uint64_t, std::wstring> departed;
        uint16_t drive_letter = 0;
        uint32_t kind = 0;  // 0 fixed, 1 removable
        std::wstring volume_key;
        uint64_t node_count = 0;
        uint64_t journal_id = 0;  // 0: change tracking unusable, the volume must be rebuilt
        bool caught_up = false;
        int64_t next_usn = 0;
        int32_t root_id = kNoNode;
        int32_t first_id = kNoNode;
        // The volume's part of the base's file-reference table, sorted by reference.
        const FrnEntry* frn_sorted = nullptr;
        uint32_t frn_sorted_count = 0;
        FrnPairList frn_appended;  // added since the base
        FrnPairList frn_unsorted;  // recorded while the volume has no sorted table
    };

    // The engine asks the live file system and the clocks through `access`, which must outlive
    // it; the default is the real ones.
    Engine();
    explicit Engine(const VolumeAccess& access);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- Reading nodes (node_store.cpp); callers hold index_lock shared or exclusive ---------------

    int32_t NodeCount() const noexcept;
    // The node's override, or null when it has none.
    const NodeOverride* FindOverride(int32_t id) const noexcept;
    // The stored record with the override's parent, flags and name applied; {parent -1, zeros} for
    // an id that names no node.
    NodeRecord GetNode(int32_t id) const noexcept;
    // Empty for an invalid id or a name outside its pool.
    std::wstring_view GetNodeName(int32_t id) const noexcept;
    NodeDetails GetNodeDetails(int32_t id) const noexcept;
    bool IsNodeDeleted(int32_t id) const noexcept;
    // The newest appended pair, then the sorted table, then the unsorted pairs; -1 when none.
    int32_t FindNodeByFrn(const VolState& volume, uint64_t file_reference) const noexcept;
    // The node's full path from the current tables; empty when it cannot be built.
    std::wstring NodePath(int32_t id) const;

    // --- Finding nodes by name and path (node_lookup.cpp) ---------------------------------------

    // A changed or overlay node through the child index, else an unchanged base node through the
    // base's name order; -1 when there is none.
    int32_t FindChild(int32_t parent, std::wstring_view name) const;
    int32_t FindPath(std::wstring_view path) const;
    // Codes kPathIndexed .. kPathNotIndexed. Takes index_lock shared.
    uint8_t GetPathIndexState(std::wstring_view path);

    // --- Changing nodes (node_store.cpp, node_lookup.cpp); callers hold index_lock exclusive ------

    // Appends a node to `tables`. With `register_child` (the live overlay) the id counts after the
    // base and the node enters the child index; otherwise the id is its index in the tables. A
    // non-zero file reference with a volume is appended to the volume's frn_appended.
    int32_t AddNode(NodeTables& tables, int32_t parent, std::wstring_view name, uint8_t flags, uint64_t file_reference,
                    uint64_t size, uint64_t filetime, bool register_child, VolState* volume);
    void AddChildIndex(int32_t parent, std::wstring_view name, int32_t id);
    // Removes the one entry of that key whose value is the id.
    void RemoveChildIndex(int32_t parent, std::wstring_view name, int32_t id);
    void RebuildChildIndex();
    // Creates the missing nodes of a path; the id of its last node, or -1 for a path that does not
    // split. A path that needs a folder where the tables hold a file (a component above the leaf,
    // or a leaf that is to be a folder) gets -1 and a journal gap: the index no longer matches.
    int32_t EnsurePath(NodeTables& tables, std::wstring_view path, bool leaf_is_folder, bool register_child);
    // Adds or updates one path from outside the indexers. Takes index_lock exclusive.
    void AddPath(std::wstring_view path, std::wstring_view name, bool leaf_is_folder, uint64_t size,
                 uint64_t filetime);
    // Adds one synthetic entry, for an index that holds nothing else (a test host's stress data).
    // The folders its path needs that were never added as entries themselves hang in the tree
    // but are no hits and are not counted, so the index holds exactly the entries added. The
    // index is then searchable. Takes index_lock exclusive.
    void AddEntry(std::wstring_view path, std::wstring_view name, bool directory, uint64_t size, uint64_t filetime);
    void MarkIndexChanged();
    // The folders AddEntry made on the way to its entries, which the entry count leaves out.
    std::vector<int32_t> synthetic_folders;

    // --- The overlay's name pool (name_pool.cpp); index_lock exclusive -------------------------

    // Compacts the pool when enough of it is waste, at most once a minute; true when it did.
    bool CompactOverlayNames(uint64_t now);

    // --- Exclusions (skip_rules.cpp) -----------------------------------------------------------

    // Whether a name is left out of the index: "." and "..", the recycle bin and system volume
    // folders, "WinSxS" and "servicing", "node_modules" when so configured, and at a volume root
    // the NTFS metafiles.
    bool IsSkippedName(bool at_volume_root, std::wstring_view name) const noexcept;
    bool IsSkippedEntryName(std::wstring_view name) const noexcept;
    // Whether an entry of `excluded_paths` is a prefix of the path ending at a separator or at its end.
    bool IsUnderExcludedPath(std::wstring_view path) const noexcept;
    // Whether the folder walk leaves an entry of a listing out: a skipped name, one of the engine's
    // own files, or a path (the listed folder's path and the name) under an excluded path.
    bool IsLeftOutOfWalk(std::wstring_view name, std::wstring_view path) const;
    // Whether a walk of `root` leaves out the path below it: the entry itself or any folder on the
    // way down from the root.
    bool IsPathLeftOutOfWalk(std::wstring_view root, std::wstring_view path) const;

    // --- Status and progress (engine_status.cpp) -----------------------------------------------

    std::wstring GetStatusText() const;
    void SetStatusText(std::wstring text);
    // Posts "status changed" to the host's window, at most once per 50 ms unless forced.
    void PostProgress(bool force);
    // Posts a notification of that kind (kNotifyProgress, kNotifyReady, kNotifyChanged) with
    // lParam 0 to the host's window; nothing while the window or the message number is 0.
    void PostNotification(WPARAM kind) const;

    // --- Failure reports (engine_status.cpp) ---------------------------------------------------

    // Traces the failure, records the event with the thread's operation and the error, sets the
    // thread's last error to the code and returns false.
    static bool FailOperation(const char* event, uint32_t error, std::wstring_view detail);

    // --- Building one volume's tree (build_tree.cpp, volume_scan.cpp) ---------------------------

    // Turns a volume's records into nodes of build_tables below a new volume node and appends the
    // volume to build_volumes. False, with the volume dropped, when a path grows too long, when
    // nothing but the volume node was added or when the engine stops meanwhile.
    bool BuildTree(VolState state, uint64_t root_reference, std::vector<ScanRecord> records);
    // Records "index_volume_scan_failed" (or "_cancelled" for ERROR_OPERATION_ABORTED) with the
    // phase that failed, sets the thread's last error and returns false.
    static bool FailVolumeScan(wchar_t drive_letter, uint64_t records, uint32_t error, uint32_t phase);

    // --- Indexing one volume (volume_index.cpp); on the worker thread, without index_lock --------

    // Opens the volume, makes sure it has a change journal (noting its id and next USN), collects
    // its names from the master file table or else the journal's enumeration and builds its tree
    // into build_tables and build_volumes. False, with the failure recorded (FailVolumeScan) and
    // the thread's last error set; a root text under two characters sets ERROR_INVALID_NAME alone.
    bool IndexVolumeMft(const VolumeInfo& volume);

    // The most records one volume may yield; tests lower it to reach the limit.
    uint64_t volume_record_limit = kMaxVolumeRecords;

    // --- The snapshot file (snapshot_writer.cpp, snapshot_reader.cpp, install_base.cpp,
    //     snapshot_publish.cpp) -----------------------------------------------------------------

    // Writes the tables and volumes as a snapshot to `path` + ".tmp", which stays for the caller
    // to publish. False with the thread's last error set; a failed write leaves no ".tmp" behind.
    static bool WriteSnapshot(const std::wstring& path, const NodeTables& tables, const std::vector<VolState>& volumes,
                              uint64_t built);
    // Maps and validates a snapshot; on success the new mapping replaces the owner's, on failure
    // the owner's is untouched and the last error is set (ERROR_INVALID_DATA for a bad file).
    static bool MapSnapshot(const std::wstring& path, std::unique_ptr<MappedIndex>& owner);
    // Makes the mapping (may be empty) the base and forgets everything that referred to the old
    // one: overlay, overrides, deleted ids, volumes, attached shards; then attaches the volume
    // shards of the new base's stamp. index_lock exclusive.
    void InstallBase(std::unique_ptr<MappedIndex> mapped);
    // Maps `path` + ".tmp", publishes it and installs it. User scope moves it over `path`, the
    // replaced file kept aside until the new one is in place and put back when the move fails;
    // machine scope moves it into the aggregate shard's free slot. index_lock exclusive; false with
    // the last error set and the installed base untouched.
    bool PublishSnapshot(const std::wstring& path);

    uint64_t base_built = 0;          // the installed base's build stamp, Unix seconds
    uint64_t structural_changes = 0;  // since the last merge or base install
    uint64_t last_change_tick = 0;    // GetTickCount64 of the last structural change; 0 = none

    // --- Merge, publish and load (merge.cpp, merge_policy.cpp, flatten_tables.cpp, load_cache.cpp,
    //     process_memory.cpp); on the worker thread ---------------------------------------------

    // Folds the base and its changes into a new base, writes, publishes and installs it and starts
    // the delta logs anew for it; in machine scope then publishes and attaches the volume shards.
    // The new base's stamp is the current time, and never below the replaced base's plus one.
    // Takes index_lock itself, never holds it while writing. Returns at once while another merge
    // runs, before `merge_retry_at`, and unforced within 600 s of the last merge. A failed merge
    // leaves the index as it was and waits longer before each retry.
    void Merge(bool force, const char* trigger);
    // The live nodes in depth-first pre-order, children in name order, with subtree ends; a live
    // node whose parent chain reaches no live top node is left out, as its path could not be
    // shown. `volumes` becomes a copy of the volumes renumbered to the new ids, each with all its
    // file references sorted in frn_unsorted. index_lock exclusive.
    bool FlattenTables(NodeTables& out, std::vector<VolState>& volumes_out);
    struct FlattenWork;
    // Emits the node and its subtree (nothing for an id out of range, emitted or deleted).
    void FlattenSubtree(int32_t id, FlattenWork& work, NodeTables& out) const;
    // Maps the saved base, installs it and replays the delta logs; false when there is no base to
    // load or the logs are refused (the engine is then emptied and waits for a rebuild). In machine
    // scope an index saved in the older single file is moved into the shard store first. Takes
    // index_lock itself.
    bool LoadCache();
    // The merge the figures call for now, or null; see ChooseMergeTrigger. index_lock held.
    const char* MergeTriggerNow(uint64_t now) const;
    // The delta logs' written bytes, plus 1 for each log with records not yet written.
    uint64_t DeltaLogBytes() const;

    std::atomic<bool> merge_running{false};
    uint64_t last_merge_tick = 0;  // 0 = never set
    uint64_t merge_retry_at = 0;   // no merge starts before this tick
    uint32_t merge_failures = 0;   // in a row
    // Batches of changes committed (directory reads, journal passes), from 1; the commit and merge
    // trace lines carry it.
    std::atomic<uint64_t> commit_count{1};
    // What a publish and a load move files with: MoveFileExW, unless a test puts a failing one in
    // its place.
    using FileMover = BOOL(WINAPI*)(LPCWSTR from, LPCWSTR to, DWORD flags);
    FileMover move_file = &MoveFileExW;

    // --- The delta logs (delta_replay.cpp); used on the worker thread only -----------------------

    // One log to replay: the volume's key (empty for the single log) and the file.
    struct DeltaLogSource {
        std::wstring volume_key;
        std::wstring path;
    };
    // The logs of the current volumes, or the single log while there is none; nothing is opened.
    std::vector<DeltaLogSource> ListDeltaLogs() const;
    // Closes every open log and opens one per volume (or the single one) for base_built. A log
    // whose file has another stamp or cannot be read is deleted and made anew; a volume's older
    // per-drive log is deleted once its own log lives elsewhere.
    void OpenDeltaLogs();
    // Applies every log to the installed base: the adds become overlay nodes, the changes
    // overrides, the removes deleted ids, the journal positions the volumes'. False when a log or
    // a record is refused or the result fails the hierarchy check; the caller then discards what
    // was applied and rebuilds. index_lock exclusive.
    bool ReplayDeltasLocked();
    // The index of the volume whose root the node's parent chain reaches, or -1 (an id out of
    // range, a chain that ends elsewhere or runs in a cycle). Remembers what it walks in
    // volume_memo, which only the replay seeds and uses.
    int32_t VolumeOfNode(int32_t node);

    // Keyed by the volume's upper-cased drive letter; 0 for the single log and for volumes
    // without a letter.
    std::unordered_map<uint16_t, std::unique_ptr<DeltaLog>> delta_logs;
    std::unordered_map<int32_t, int32_t> volume_memo;
    // The log of the volume with that drive letter (0: the single log of a folder index); null
    // when there is none.
    DeltaLog* DeltaLogFor(wchar_t drive_letter) const;

    // --- The volume shards (volume_shards.cpp); machine scope only --------------------------------

    // One attached volume shard: the volume's id range [first, end) in the base and the mapping of
    // the shard's active base, whose node i is base node first + i.
    struct ShardEntry {
        std::wstring volume_key;
        int32_t first = 0;
        int32_t end = 0;
        std::unique_ptr<MappedIndex> mapped;
    };

    // Cuts each volume's slice out of the merged tables into a one-volume base and publishes it
    // into the volume's shard; a volume that fails is reported and keeps its previous shard. Runs
    // without index_lock on tables the merge owns; nothing outside machine scope.
    static void PublishVolumeShards(const NodeTables& merged, const std::vector<VolState>& volumes, uint64_t built);
    // Drops the attached shards and attaches every volume's current shard, or none when one of
    // them is missing, older than the base or does not fit its range. index_lock exclusive.
    void AttachVolumeShards();

    std::vector<ShardEntry> volume_shards;  // sorted by first
    bool shards_attached = false;           // volume_shards covers every volume

    // --- Excluded flags of a moved folder (excluded_refresh.cpp); index_lock exclusive ----------

    // Re-evaluates the Excluded flag of every node below `root` (not `root` itself) after the
    // folder got a new parent or new flags: below an excluded folder everything is excluded, else
    // a node is excluded by its skipped name or its excluded path. Each changed flag goes to the
    // override (base nodes) or the record (overlay nodes) and, with a log, into it.
    void RefreshExcludedSubtree(int32_t root, DeltaLog* log);

    // --- Change-journal records before they are applied (usn_record_guard.cpp) ------------------

    // Changes may have been lost: every live subscription of the change feed gets a gap from now,
    // readers of the index feed start over and the worker is asked to rebuild.
    void MarkJournalGap();
    // Whether a record of the volume's journal, of which `available` bytes may be read, passes the
    // checks that come before its name is read. One that fails ends the volume's change tracking
    // (`journal_id` 0) and marks a journal gap. index_lock exclusive.
    bool AcceptUsnRecordLocked(VolState& volume, const void* record, size_t available);

    // --- Directory watches and walk (directory_*.cpp) ---------------------------------------------

    // Stops the current watches, then watches each non-empty path with its subtree; a folder that
    // cannot be opened is not watched. Worker thread only.
    void StartDirectoryWatches(const std::vector<std::wstring>& paths);
    // Cancels every read and closes every watch.
    void StopDirectoryWatches();
    // For each watch whose read has ended: applies its notifications under index_lock (or, when
    // notifications were lost, marks a gap and asks for a full rebuild) and issues the next read.
    void ProcessDirectoryWatches();
    // Applies the notification records of one completed read of the watch of `root`: updates the
    // nodes, publishes each change to the index feed and the change feed and logs it. Returns the
    // records taken (all but the engine's own files and what lies in the index directory). A
    // malformed record marks a gap and drops the rest of the buffer. index_lock exclusive.
    uint64_t ApplyDirectoryChange(const std::wstring& root, const uint8_t* buffer, uint32_t bytes);
    // Appends the folder's children to build_tables below `parent` and walks the sub-folders, at
    // most 18 levels below the top call's folder (depth 0). Reparse points are indexed, not entered.
    void WalkDirectory(int32_t parent, const std::wstring& folder, int32_t depth);
    // The walk of WalkDirectory into any node store: the live overlay (`live`, ids after the base,
    // each node in the child index) or tables under construction.
    void WalkFolderInto(NodeTables& tables, bool live, int32_t parent, const std::wstring& folder, int32_t depth);
    // Marks every live node below `root` (not `root` itself) deleted and drops it from the child
    // index, each with a remove record in `log` when there is one. index_lock exclusive.
    void MarkSubtreeDeleted(int32_t root, DeltaLog* log);
    // Visits every live node below `root` once, breadth first, with the folder it hangs in: the
    // base's children through its name order, the nodes added or moved since through their current
    // parents; enters each child that is a folder. The changed nodes are listed before the first
    // visit, so `visit` may change flags, overrides and deleted ids as it goes.
    using DescendantVisit = std::function<void(int32_t folder, int32_t child, const NodeRecord& record)>;
    void ForEachLiveDescendant(int32_t root, const DescendantVisit& visit);

    std::vector<std::wstring> watch_roots;  // the folders a folder index watches
    // In watch_roots order; each watch stays where it was made while its read is pending.
    std::vector<std::unique_ptr<DirectoryWatch>> dir_watches;
    // Per watched root, the old path of a rename whose new name has not arrived yet.
    std::unordered_map<std::wstring, std::wstring> pending_old_paths;

    // --- USN record application (usn_apply.cpp, usn_links.cpp, usn_publish.cpp, totals_upkeep.cpp);
    //     on the worker thread with index_lock exclusive -------------------------------------------

    // What applying one journal record did to the index.
    enum class UsnApply : uint8_t {
        Ignored = 0,         // nothing changed: the record was refused or its change could not be made
        DetailsChanged = 1,  // only sizes or last-write times changed
        TreeChanged = 2,     // a node was created, deleted, renamed or moved
    };

    // Applies one record of the volume's journal to the nodes, the volume's delta log, the index
    // feed's journal, the change feed and the folder totals. The caller hands only records whose
    // RecordLength bytes lie inside its batch; a record that fails the checks of its lengths and
    // name, or whose destination contradicts the tree, sets the volume's journal_id to 0 (the
    // caller must stop the batch) and marks a journal gap. Running out of memory does the same,
    // since the record may then be half applied.
    UsnApply ApplyUsnLocked(VolState& volume, const USN_RECORD_V2* record);
    // Every live node recorded for the file reference (one per hard link), no id twice: those added
    // since the base in the order they were added, then the base's, then the unsorted pairs.
    void FindNodesByFrn(const VolState& volume, uint64_t file_reference, std::vector<int32_t>& out) const;
    // The file reference of what the path names now; 0 when it cannot be opened.
    uint64_t FileReferenceOfPath(const std::wstring& path) const;
    // Reads the node's size and last-write time from the file system and stores them when they
    // changed, or always when the record rewrote the data.
    void RefreshNodeDetails(UsnApplyContext& apply, int32_t node);
    // Removes a further hard link of the file being deleted, publishing it while it is visible.
    void RemoveLinkNode(UsnApplyContext& apply, int32_t link);
    // Publishes the record's change of the node to the index feed's journal and the change feed,
    // and keeps the volume's departed paths; a change that cannot be named marks a journal gap.
    void PublishUsnChange(UsnApplyContext& apply, ChangeKind kind, int32_t node);
    // Remembers where an item went outside the index; a full map drops one entry and marks a gap.
    void RememberDeparted(VolState& volume, uint64_t file_reference, std::wstring path);
    // Keeps the folder totals current for one changed node, or drops them when they cannot stay exact.
    void AdjustFolderTotals(int32_t node, const TotalsNodeInfo& before, const TotalsNodeInfo& after);
    // Adds the amount to, or subtracts it from, the folder's total and each live ancestor's; false
    // when a total is missing, would overflow or fall below zero, or the chain runs in a cycle.
    bool AdjustAncestorTotals(int32_t folder, uint64_t amount, bool add);

    // --- Matching nodes (node_matching.cpp); callers hold index_lock shared ----------------------

    // Whether the node is a hit: not deleted, not excluded, not a volume root, in the scope's
    // subtree (scopeId -1: anywhere), a folder when `foldersOnly`, and one group of the query holds.
    // Sizes and times are read only when `needSizeDate`. Safe from several threads at once.
    bool NodeMatches(int32_t id, const ParsedQuery& query, int32_t scopeId, bool foldersOnly,
                     bool needSizeDate) const;
    // Whether the node lies in the folder's subtree, the folder itself included; true for folder -1.
    bool IsInSubtree(int32_t node, int32_t folder) const noexcept;
    // The end of the folder's pre-order id range, or -1 while no usable range exists.
    int32_t SubtreeEnd(int32_t folder) const noexcept;
    // The node reads of queries and their hits.
    NodeRecord ReadNode(int32_t id) const noexcept;
    std::wstring_view ReadNodeName(int32_t id) const noexcept;
    NodeDetails ReadNodeDetails(int32_t id) const noexcept;

    // --- Queries (query_execution.cpp) -----------------------------------------------------------

    // How the last query got its matches.
    enum class MatchRoute : uint8_t { None, Reuse, Narrow, Collect };

    // The matches of the last query before visibility filtering, valid while `stamp` equals
    // change_generation and the set's universe equals NodeCount.
    struct LastQuery {
        std::wstring text;
        std::wstring scope;
        bool foldersOnly = false;
        MatchSet matches;
        uint64_t stamp = 0;
    };

    // Answers one query of the host. `cancelGeneration` (null: not cancellable) cancels the query
    // once it no longer holds `generation`; `visibility` (null: no filtering) is the client's view
    // of the folders. Takes query_mutex, then index_lock shared.
    QueryResult Query(const FileNameQuery& query, const std::atomic<int32_t>* cancelGeneration, int32_t generation,
                      const DirVisibility* visibility);
    // Resets `out` and fills it with every node that matches; stops early once cancelled.
    void CollectMatches(const ParsedQuery& query, int32_t scopeId, bool foldersOnly, bool needSizeDate,
                        MatchSet& out, const std::atomic<int32_t>* cancelGeneration, int32_t generation);
    // The members of `previous` that match.
    void NarrowMatches(const ParsedQuery& query, int32_t scopeId, bool foldersOnly, bool needSizeDate,
                       const MatchSet& previous, MatchSet& out, const std::atomic<int32_t>* cancelGeneration,
                       int32_t generation) const;
    // One scan worker: slice `worker` of `workers` of the ids [first, first + count) into its own set.
    void ScanSlice(uint32_t worker, uint32_t workers, int32_t first, int32_t count, const ParsedQuery& query,
                   int32_t scopeId, bool foldersOnly, bool needSizeDate, MatchSet& out,
                   const std::atomic<int32_t>* cancelGeneration, int32_t generation) const;

    std::mutex query_mutex;  // serialises queries and guards last_query; taken before index_lock
    LastQuery last_query;
    uint32_t scan_workers = 0;  // workers of a parallel scan, clamped to 1..8; 0 = hardware threads
    MatchRoute last_match_route = MatchRoute::None;
    uint32_t last_scan_workers = 0;  // threads of the last range scan; 0 when it scanned no range

    // --- Ordering matches (result_ordering.cpp) --------------------------------------------------

    // A match and its relevance; higher scores first, equal scores by ascending id.
    struct RankedMatch {
        int32_t id = kNoNode;
        int32_t score = 0;
    };

    // The best `heapSize` matches by relevance, in no particular order; stops scoring once cancelled.
    std::vector<RankedMatch> RankMatches(const MatchSet& matches, const ParsedQuery& query, uint64_t heapSize,
                                         const std::atomic<int32_t>* cancelGeneration, int32_t generation) const;
    // Orders the ids so that positions start .. start + limit - 1 hold that page of the order of
    // `sortKey` (1 name, 2 size, 3 date modified); ids past the page may be dropped.
    void SortMatchIds(std::vector<int32_t>& ids, uint64_t start, uint64_t limit, uint32_t sortKey,
                      bool descending) const;
    // Sorts all ids by the key's order (key 0: index order, reversed when descending).
    void OrderMatchIds(std::vector<int32_t>& ids, uint32_t key, bool descending) const;
    // The attached volume shards' order tables of the key, walked and merged volume by volume;
    // false, leaving the ids as they were, when a shard lacks the table or the tables do not
    // place every id.
    bool OrderThroughShards(std::vector<int32_t>& ids, uint32_t key, bool descending) const;
    // The key's total order: whether a comes before b.
    bool KeyOrderBefore(int32_t a, int32_t b, uint32_t key, bool descending) const;
    // The page of the request's order; false when the query was cancelled while ranking.
    bool OrderAndPage(const MatchSet& matches, const FileNameQuery& request, const ParsedQuery& query,
                      const std::atomic<int32_t>* cancelGeneration, int32_t generation,
                      std::vector<int32_t>& page) const;

    // --- The pinyin side index (pinyin_build.cpp) -----------------------------------------------

    // Asks the builder for the lists of the current base; called with index_lock exclusive by the
    // code that installs a base, after it forgot the previous lists. Never waits for a build.
    void StartPinyinBuild();
    // Ends the builder and waits for it; whether a side index was available (which it no longer is).
    // Called without index_lock.
    bool StopPinyinBuild();
    void PinyinBuildThread();
    // One pass over the base's names into the lists; false when a stop request ended it.
    bool BuildPinyinLists(std::vector<int32_t>& candidates,
                          std::array<std::vector<int32_t>, kPinyinBucketCount>& buckets);
    // The list a pinyin term's folded text needs the full name match for: the shortest list of a
    // pair of adjacent letters a to z in the text, else (fewer than two adjacent letters) every
    // candidate. Null while the published lists do not belong to the current base: the caller
    // then tests every base node. Callers hold index_lock shared or exclusive.
    const std::vector<int32_t>* PinyinCandidateList(std::wstring_view folded_text) const noexcept;

    std::thread pinyin_thread;
    std::mutex pinyin_mutex;  // guards pinyin_stop and the wait on pinyin_requests
    std::condition_variable pinyin_wake;
    std::atomic<uint64_t> pinyin_requests{0};
    bool pinyin_stop = false;
    std::atomic<bool> pinyin_available{false};
    const MappedIndex* pinyin_base = nullptr;  // the base the published lists were made for
    uint32_t pinyin_state = 0;                 // 1 when the published lists are complete
    std::vector<int32_t> pinyin_candidates;    // ascending ids of base nodes with a reading
    std::array<std::vector<int32_t>, kPinyinBucketCount> pinyin_buckets;
    // How long the last build or load held index_lock shared, in microseconds: index updates and
    // merges wait that long.
    std::atomic<uint64_t> pinyin_shared_lock_us{0};

    // --- The node store ------------------------------------------------------------------------

    SlimLock index_lock;
    MappedIndex base;
    NodeTables overlay;
    NodeTables build_tables;  // the index a rebuild assembles; ids local to it
    std::unordered_map<int32_t, NodeOverride> overrides;
    std::unordered_set<int32_t> deleted_ids;
    uint64_t deleted_count = 0;
    // ChildKey -> id for every overlay node and every base node whose override moves or renames it.
    std::unordered_multimap<uint64_t, int32_t> child_index;
    uint64_t name_waste = 0;  // overlay pool units no node refers to
    uint64_t next_name_compaction = 0;
    bool preorder_valid = true;  // the base's subtree_end values may be used

    // --- Volumes and exclusions ----------------------------------------------------------------

    std::vector<VolState> volumes;
    std::vector<VolState> build_volumes;
    // Top nodes of volumes still in the index but no longer configured.
    std::vector<int32_t> excluded_root_ids;
    // The configured excluded paths, then the system exclusion paths.
    std::vector<std::wstring> excluded_paths;
    bool exclude_node_modules = false;
    std::wstring index_root_override;  // a single folder to index instead of the volumes
    std::wstring index_dir_path;       // the index directory, normalised
    uint64_t index_dir_reference = 0;  // its NTFS file reference; 0 = unknown
    uint16_t index_dir_drive = 0;      // its upper-case drive letter; 0 = none

    // --- Generations and state that the host's threads read without the lock -------------------

    uint64_t change_generation = 0;
    uint64_t index_generation = 1;
    std::atomic<uint64_t> feed_generation{0};
    std::atomic<bool> running{false};  // the engine should keep working; long loops check it
    std::atomic<bool> ready{false};
    std::atomic<bool> rebuilding{false};
    std::atomic<bool> rebuild_pending{false};
    std::atomic<bool> rebuild_requested{false};
    std::atomic<uint64_t> indexed_count{0};

    // --- Status and notifications --------------------------------------------------------------

    mutable std::mutex status_mutex;  // taken inside index_lock, never around it
    std::wstring status_text;
    HWND notify_window = nullptr;
    UINT notify_message = 0;
    std::atomic<uint64_t> last_progress_post{0};
    // The stage times, memory figures and merge and name-pool counters that diagnostics report;
    // the worker is its only writer, and the tick of its last write paces SampleDiagnostics.
    StageTotals stage_metrics;

    // --- Lifecycle and the worker thread (engine_lifecycle.cpp, engine_worker.cpp, worker_wait.cpp,
    //     worker_upkeep.cpp, config_change.cpp, volume_list.cpp, index_dir_identity.cpp,
    //     diagnostics_sample.cpp) -----------------------------------------------------------------

    // What the worker carries from one pass to the next.
    struct WorkerState {
        std::vector<VolumeInfo> wanted;  // the volumes the configuration asks for, as last listed
        uint64_t last_periodic = 0;      // tick of the last reload of that list; 0 makes it due
    };

    // Stops the engine if it runs, then starts the worker, which notifies `window` with `message`.
    // Called by the host once its window exists. An event or thread that cannot be made throws
    // std::system_error, and the engine stays stopped.
    void Start(HWND window, UINT message);
    // Ends the worker, the watchers and the watches, writes what is pending and lets go of the
    // base. Harmless when the engine was never started or is stopped already.
    void Stop();
    // The first step of Stop alone, for a host that must not wait: every long loop ends soon.
    void RequestStop();
    // The configuration was changed by the host's configuration commands: volumes it no longer
    // wants vanish from results at once, and the worker's next pass rebuilds the index.
    void OnConfigChanged();
    // Turns a user's change feed on or off and wakes the worker; always 0.
    int32_t SubscribeChangeFeed(const std::wstring& sid, bool active);

    // The worker thread: its start-up, passes while running, and its end.
    void Worker();
    // Configuration, exclusions, the saved index, the volume list, the warm or cold start, the
    // folder watches and the journal watchers. False when the configuration cannot be loaded in
    // machine scope: the loader's text is then the status and the worker ends.
    bool StartWorker(WorkerState& state);
    // Catches the saved index of the wanted volumes up from their journals, rebuilding singly the
    // volumes whose journal cannot be read; false when the index does not fit the wanted volumes
    // or a volume cannot be rebuilt.
    bool WarmStart(const std::vector<VolumeInfo>& wanted, const IndexConfig& config);
    // Rebuilds the whole index with the reason given; an index that was loaded stays searchable
    // meanwhile. Nothing once the engine is stopping.
    void ColdStart(bool loaded, const char* reason);
    // Whether the base in force was written by an older build than this one. index_lock held.
    bool SavedIndexOutdated() const noexcept;
    // One pass of the loop: wait, directory changes, requested rebuild, folder totals, volume list,
    // journals, delta flush and merge.
    void WorkerPass(WorkerState& state);
    // wake_event, then the directory watches' events, at most MAXIMUM_WAIT_OBJECTS in all; later
    // watches are served at the pass all the same.
    std::vector<HANDLE> WorkerWaitHandles() const;
    // Waits for a wake-up or kWorkerWaitMs; the wait's result.
    DWORD WaitForWork();
    // Reloads the volume list when kVolumeListReloadMs have passed since the last time, unless a
    // single folder is indexed; true when it did. A configuration that cannot be loaded keeps
    // the list.
    bool ReloadVolumeList(WorkerState& state, uint64_t now);
    // Reads the journals of the wanted volumes and applies them; the volumes whose change tracking
    // broke are rebuilt singly (RebuildGaps). Posts kNotifyChanged when the index changed.
    void RunJournalPasses(WorkerState& state, uint64_t now);
    // Rebuilds each volume of the list alone, unless it was rebuilt less than
    // kVolumeRebuildPauseMs ago or its retry is not due; a failure is tried again after that pause.
    void RebuildGaps(const std::vector<VolumeInfo>& gaps, uint64_t now);
    // Stops every journal watcher, then starts one for each volume with change tracking that is
    // not waiting for a retry.
    void StartJournalWatchers();
    // Stops every journal watcher and waits for their threads.
    void StopJournalWatchers();
    // Starts the volume's watcher in place of any it had; a watcher whose thread cannot start
    // leaves the volume to direct journal reads.
    void StartJournalWatcher(const VolState& volume);
    // Stops the watcher of the volume with that key, if it has one.
    void StopJournalWatcher(const std::wstring& key);
    // Writes every delta log's pending records; a failure shows in the status text and the logs
    // are tried again kDeltaFlushIntervalMs later.
    void FlushDeltaLogs();
    // Merges when a trigger holds and no retry wait lasts, else compacts the overlay's names;
    // the trigger the merge was asked for, or null.
    const char* MaintainMerge(uint64_t now);
    // Notes the index directory, its file reference and its drive, which keep the engine's own
    // files out of the index.
    void RecordIndexDirectory();
    // With index diagnostics on, notes in stage_metrics.memory what the index holds now: the tick,
    // the index feed's change journal, the mapped bytes of the base and the attached shards, the
    // overlay's nodes and overrides, and the journal watchers with their queues. Takes index_lock
    // shared; on the worker thread, which owns the watchers.
    void SampleDiagnostics();

    std::thread worker_thread;
    uint64_t last_delta_flush_tick = 0;
    // Volumes whose change tracking broke, with the tick from which a rebuild may be tried again.
    std::unordered_map<std::wstring, uint64_t> journal_retry;
    // Volumes rebuilt singly, with the tick until which they are not rebuilt again.
    std::unordered_map<std::wstring, uint64_t> rebuild_cooldown;

    // --- Folder totals: what every change of index content invalidates --------------------------

    std::atomic<uint64_t> totals_change_count{0};
    bool totals_batch = false;  // a batch of changes invalidates the totals once, at its end

    // --- Folder totals (folder_totals.cpp) -------------------------------------------------------

    // One answer per path, in order; more than kMaxFolderTotalsPaths paths give none. Takes
    // index_lock shared; may compute the totals on the caller's thread.
    std::vector<FolderTotal> GetFolderTotals(const std::vector<std::wstring>& paths);
    // Builds and publishes the totals unless another computation runs, the index is not ready or a
    // failed build's pause lasts; true when valid totals exist afterwards.
    bool ComputeFolderTotals();
    // One bottom-up pass over the first `node_count` ids; false (map cleared) for a node that is its
    // own parent or has a parent out of range, a parent that is no directory, an overflowing sum, a
    // cycle, or memory running out. index_lock shared.
    bool BuildFolderTotals(FolderTotals& out, int32_t node_count) const;
    // Sets ids[i] for every path that may be answered; true when at least one was. index_lock shared.
    bool ResolveTotalsFolders(const std::vector<std::wstring>& paths, std::vector<int32_t>& ids) const;
    // The node as the update paths adjust totals by it; the empty answer for no live node.
    TotalsNodeInfo GetTotalsNodeInfo(int32_t id) const noexcept;

    FolderTotals folder_totals;
    std::mutex totals_mutex;  // only ever tried: at most one computation runs

    // --- Folder totals left to the worker (folder_totals.cpp) -------------------------------------

    // Set by Start: from then on a request that finds no valid totals leaves the computation to the
    // worker instead of walking the whole index on a client's thread.
    std::atomic<bool> worker_started{false};
    // Set by the first such request and never cleared: from then on the worker computes the totals
    // on each of its passes while they are invalid.
    std::atomic<bool> totals_wanted{false};
    // Auto-reset; setting it ends the worker's wait early. Made by Start.
    common::UniqueKernelHandle wake_event;

    // --- Reading the change journals (usn_journal_read.cpp); on the worker thread ---------------

    // One pass of reading and applying the volume's journal: the buffers its watcher queued, or
    // else the journal read directly from `next_usn` on, applied under index_lock exclusive and
    // committed with a journal position in the volume's delta log. True when the volume is current
    // (nothing new, or everything taken applied and committed; a pass that took only part of a
    // backlog sets wake_event so the next pass goes on). False, with the thread's last error set
    // and `next_usn` where it was, when the read failed (a lost journal sets `journal_id` and
    // `next_usn` to 0), a buffer was malformed (ERROR_INVALID_DATA), memory ran out
    // (ERROR_NOT_ENOUGH_MEMORY), a record contradicted the tree (`journal_id` 0) or the engine
    // stopped. Sets *changed when a record changed the index and *structural when one changed the
    // tree. Called without index_lock.
    bool ReadUsnJournal(VolState& volume, bool* changed = nullptr, bool* structural = nullptr);

    // How long the passes held index_lock exclusive, each hold timed from the moment the lock is
    // taken until it is let go, with `lock_hold_clock`: the performance counter, unless a test puts
    // a clock of its own in its place.
    JournalLockHolds journal_lock_holds;
    MicrosecondClock lock_hold_clock = &PerformanceMicroseconds;

    // One watcher per followed volume, by volume key; declared after wake_event, which every
    // watcher sets, so that the watchers end first.
    std::map<std::wstring, std::unique_ptr<JournalWatcher>> journal_watchers;

    // --- Full and per-volume rebuilds (full_rebuild.cpp, carry_over_volumes.cpp, rebuild_volume.cpp,
    //     rebuild_report.cpp, volume_list.cpp); on the worker thread ------------------------------

    // What one full rebuild has found so far, for its end report.
    struct RebuildRun {
        const char* reason = "";
        uint64_t start_tick = 0;
        StageClock stage_start{};
        uint32_t error = 0;  // the first failure's code; 0 = none
        bool used_mft = false;
        bool volume_failed = false;
        uint64_t shown_count = 0;  // indexed_count before the volume pass
        uint64_t stamp = 0;
        std::wstring path;
        bool committed = false;  // the new index is live: published or taken over from memory
    };

    // Builds the whole index anew from the volumes (or, in a user-scope folder index, by walking
    // the folder), writes and publishes it. A volume that fails keeps the previous index live; a
    // result that cannot be saved goes live from memory. Never throws: running out of memory
    // takes the failure path with ERROR_NOT_ENOUGH_MEMORY.
    void FullRebuild(const char* reason);
    // The body of FullRebuild, which may throw std::bad_alloc.
    void RunFullRebuild(RebuildRun& run);
    // Throws the build members away; with a failed volume, keeps the count shown before and asks
    // for another rebuild. The live index is untouched.
    void AbandonRebuild(const RebuildRun& run);
    // Empties the build members for a new build; in machine scope carries over the unplugged
    // removable volumes. index_lock exclusive.
    void PrepareRebuild(const std::vector<VolumeInfo>& wanted, const IndexConfig& config);
    // Copies into build_tables and build_volumes the nodes of every removable volume in the index
    // that is neither present in `wanted` nor excluded by the configuration, their Excluded flags
    // evaluated anew. index_lock exclusive.
    void CarryOverVolumes(const std::vector<VolumeInfo>& wanted, const IndexConfig& config);
    // The end of every full rebuild: stage timing and "index_rebuild_end", and
    // "index_rebuild_failed" for an error other than a stop.
    void RebuildReport(const RebuildRun& run);
    // Replaces the nodes of one volume with a fresh scan, keeping the other volumes; machine scope
    // only. False, with the live index as it was, on any failure; never throws.
    bool RebuildVolume(const VolumeInfo& volume);
    // The body of RebuildVolume, which may throw std::bad_alloc; `published` is set once the new
    // base is live.
    bool RunRebuildVolume(const VolumeInfo& volume, bool& published);
    // Empties the build members after a build that is not used. index_lock exclusive.
    void DiscardBuild();

    // The configuration's volumes to index: included, readable and with a root path.
    std::vector<VolumeInfo> ListIndexedVolumes(const IndexConfig& config) const;
    // excluded_root_ids from the volumes in the index that `wanted` lacks: exactly those, or with
    // `add_only` those added to the list. index_lock exclusive.
    void UpdateExcludedRoots(const std::vector<VolumeInfo>& wanted, bool add_only);
    // Takes the configuration's excluded paths and node_modules switch under index_lock exclusive
    // and runs `action` (may be empty) before it lets go of the lock.
    void ApplyExclusions(const IndexConfig& config, const std::function<void()>& action = {});

    // --- Volume states (volume_states.cpp) ------------------------------------------------------

    // One row per present fixed or removable drive with the engine's state of it, then one per
    // unplugged removable volume whose index is still held. Empty in machine scope when the
    // configuration cannot be loaded. Lists the drives first, then takes index_lock shared.
    std::vector<VolumeInfo> GetVolumeStates();
    // The first volume that is the row's: by key when both have one, else by the drive letter of
    // the row's root; the end when there is none.
    static std::vector<VolState>::const_iterator FindVolStateForVolume(const std::vector<VolState>& volumes,
                                                                       const VolumeInfo& row);
    // Whether some row has the volume's key; a volume without a key is in no list.
    static bool VolumeListContains(const std::vector<VolumeInfo>& rows, const VolState& volume);

    // --- The platform seam and the per-user change feed (volume_access.cpp, change_feed*.cpp) ---

    const VolumeAccess& volume_access;
    ChangeFeed change_feed;  // reads the seam's clocks

    // --- The index feed and its change journal (index_feed.cpp, change_journal.cpp) ------------

    // A page of every indexed file (mode Enumerate) or of the journal's records after the cursor
    // (mode Changes). Takes index_lock shared.
    IndexFeedResult ReadIndexFeed(IndexFeedMode mode, std::wstring_view scope, uint64_t client_generation,
                                  uint64_t cursor);
    // Stores a published change under the next sequence; index_lock exclusive. A change that
    // cannot be stored for want of memory empties the journal under a new feed_generation, so
    // that followers start over instead of missing it.
    void AppendToChangeJournal(const ChangeRecord& record);

    uint64_t latest_sequence = 0;  // the last sequence handed to a journal record
    ChangeJournal change_journal;
};

// The number "index_rebuild_begin" logs for a rebuild's reason: 1 "cold_start", 2 "startup_stale",
// 3 "snapshot_upgrade", 0 any other.
uint32_t RebuildReasonCode(const char* reason);

// "已索引 " + count + " 项", then " · " and the suffix when there is one.
std::wstring FormatIndexedStatus(uint64_t count, std::wstring_view suffix);

// The full path of a node through the engine's reads (base, overlay and overrides); empty when it
// cannot be built.
std::wstring BuildNodePath(int32_t id, int32_t id_limit, const Engine& engine);

// The shell's logical comparison (StrCmpLogicalW) of two names: digit runs as numbers, letters
// without regard to case; negative, zero or positive.
int CompareNamesLogical(const wchar_t* a, size_t aLength, const wchar_t* b, size_t bLength);

// Rewrites a pool to hold only the names that the nodes and the overrides with a name use, overlay
// nodes first in id order, then the overrides. 0 on success, else ERROR_INVALID_DATA or
// ERROR_ARITHMETIC_OVERFLOW with nothing changed.
uint32_t CompactNamePool(std::vector<wchar_t>& names, std::vector<NodeRecord>& nodes,
                         std::unordered_map<int32_t, NodeOverride>& overrides);

}  // namespace quorl::index
