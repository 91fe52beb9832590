/*
 * Computes the total file size below each folder and answers requests for it. A request resolves
 * paths to node ids and reads the published table under a shared index_lock; without a valid table
 * it wakes the worker, or computes on its own thread if no worker was started. The build reads the
 * index under a shared lock, and its result is published under an exclusive one, provided the
 * index has not changed in between. totals_mutex admits one computation at a time.
 */
#include <windows.h>

#include <limits>
#include <mutex>
#include <new>
#include <shared_mutex>

#include "core/runtime_log.h"
#include "index/engine/engine.h"
#include "index/engine/feed_paths.h"

namespace quorl::index {

namespace {

bool TotalsIndexUsable(const Engine& engine) noexcept {
    return engine.ready.load() && !engine.rebuilding.load() && !engine.rebuild_pending.load();
}

}  // namespace

std::vector<FolderTotal> Engine::GetFolderTotals(const std::vector<std::wstring>& paths) {
    // Too many paths yield an empty vector; the other returns give one answer per path, in the
    // order of the paths.
    if (paths.size() > kMaxFolderTotalsPaths) return {};
    std::vector<FolderTotal> answers(paths.size());
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            std::shared_lock lock(index_lock);
            if (!TotalsIndexUsable(*this)) return answers;
            std::vector<int32_t> ids(paths.size(), kNoNode);
            // If no path names a folder whose totals can be given, no computation is requested.
            if (!ResolveTotalsFolders(paths, ids)) return answers;
            if (folder_totals.valid) {
                for (size_t i = 0; i < ids.size(); ++i) {
                    if (ids[i] < 0) continue;
                    const auto found = folder_totals.totals.find(ids[i]);
                    if (found == folder_totals.totals.end()) continue;
                    answers[i].known = true;
                    answers[i].total = found->second;
                }
                return answers;
            }
        }
        if (attempt != 0) break;
        if (worker_started.load()) {
            // A computation walks the whole index; the worker does it, and a later request finds
            // the totals.
            totals_wanted.exchange(true);
            if (wake_event) SetEvent(wake_event.Get());
            break;
        }
        // No worker thread computes the totals, so the asking thread does, once.
        if (!ComputeFolderTotals()) break;
    }
    return answers;
}

// Leaves the entry in ids untouched for a path that fails a test, and returns false when no path
// passes.
bool Engine::ResolveTotalsFolders(const std::vector<std::wstring>& paths, std::vector<int32_t>& ids) const {
    bool any = false;
    const int32_t count = NodeCount();
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::wstring path = NormalizeFeedPath(paths[i]);
        if (path.empty()) continue;
        const int32_t id = FindPath(path);
        if (id < 0 || IsNodeDeleted(id)) continue;
        const NodeRecord node = GetNode(id);
        if ((node.flags & NodeFlags::Directory) == 0 || (node.flags & NodeFlags::Excluded) != 0) continue;
        if (IsUnderExcludedPath(path)) continue;
        // The volume root is the node whose parent is negative; a chain longer than the index is a cycle.
        int32_t root = id;
        int32_t steps = 0;
        while (steps <= count) {
            const int32_t parent = GetNode(root).parent;
            if (parent < 0) break;
            root = parent;
            ++steps;
        }
        if (steps > count) continue;
        bool excluded_root = false;
        for (const int32_t excluded : excluded_root_ids) excluded_root = excluded_root || excluded == root;
        if (excluded_root) continue;
        // Only a volume whose journal is read to its end keeps its totals current.
        bool tracked = false;
        for (const VolState& volume : volumes) {
            tracked = tracked || (volume.root_id == root && volume.journal_id != 0 && volume.caught_up);
        }
        if (!tracked) continue;
        ids[i] = id;
        any = true;
    }
    return any;
}

bool Engine::ComputeFolderTotals() {
    // A second caller returns at once instead of waiting for the first one's walk.
    std::unique_lock computation(totals_mutex, std::try_to_lock);
    if (!computation.owns_lock()) return false;
    const uint64_t start = volume_access.GetTickCount64();

    FolderTotals fresh;
    uint64_t change_count = 0;
    int32_t node_count = 0;
    bool built = false;
    {
        std::shared_lock lock(index_lock);
        if (!TotalsIndexUsable(*this)) return false;
        if (folder_totals.valid) return true;
        // After a failed build callers are turned away until the pause ends, so a lasting failure
        // does not cost a full walk per request.
        if (volume_access.GetTickCount64() < folder_totals.retry_after) return false;
        // Read before the build, so that the check before publishing can tell whether the index
        // moved on after the shared lock was dropped.
        change_count = totals_change_count.load();
        node_count = NodeCount();
        fresh.totals.max_load_factor(1.0f);
        built = BuildFolderTotals(fresh, node_count);
    }

    std::unique_lock lock(index_lock);
    const uint64_t now = volume_access.GetTickCount64();
    const uint64_t elapsed = now - start;
    if (!built) {
        folder_totals.valid = false;
        folder_totals.totals.clear();
        ++folder_totals.generation;
        folder_totals.retry_after = now + kFolderTotalsRetryMs;
        diag::RecordEvent("index_folder_totals_failed",
                          {{"nodes", static_cast<uint64_t>(node_count)},
                           {"elapsed_ms", elapsed},
                           {"retry_ms", kFolderTotalsRetryMs}},
                          0);
        return false;
    }
    // The index changed between the build and now, or another computation published meanwhile.
    if (totals_change_count.load() != change_count || folder_totals.valid) return folder_totals.valid;
    folder_totals.totals = std::move(fresh.totals);
    folder_totals.valid = true;
    ++folder_totals.generation;
    folder_totals.retry_after = 0;
    diag::RecordEvent("index_folder_totals_ready",
                      {{"nodes", static_cast<uint64_t>(node_count)}, {"elapsed_ms", elapsed}}, 0);
    return true;
}

// Adds sizes from the leaves up without recursion: pending counts a node's live children, and a
// node enters work once all of them have been added in. Say folder 1 holds file 2 of size 10 and
// folder 3, which holds file 4 of size 5. Work starts as 2, 4; file 4 completes folder 3 with 5,
// and folder 3 completes folder 1 with 15.
bool Engine::BuildFolderTotals(FolderTotals& out, int32_t node_count) const {
    out.valid = false;
    out.totals.clear();
    if (node_count <= 0) {
        out.valid = true;
        return true;
    }
    try {
        const size_t n = static_cast<size_t>(node_count);
        const int32_t limit = NodeCount();
        std::vector<uint64_t> sizes(n, 0);
        std::vector<int32_t> pending(n, 0);
        std::vector<uint8_t> live(n, 0);
        std::vector<int32_t> work;
        size_t live_count = 0;
        const auto is_live = [&](int32_t id) { return id >= 0 && id < node_count && live[id] != 0; };

        for (int32_t i = 0; i < node_count && i < limit; ++i) {
            if (IsNodeDeleted(i)) continue;
            live[i] = 1;
            ++live_count;
        }
        for (int32_t i = 0; i < node_count && i < limit; ++i) {
            if (live[i] == 0) continue;
            const NodeRecord node = GetNode(i);
            sizes[i] = (node.flags & NodeFlags::Directory) != 0 ? 0 : GetNodeDetails(i).size;
            const int32_t parent = node.parent;
            // A parent beyond the range, or a node that is its own parent, fails the whole build
            // rather than leave partial sums.
            if (parent >= node_count || parent == i) return false;
            // A child of a deleted node still gets its own total if it is a folder, but adds to no
            // parent.
            if (parent < 0 || !is_live(parent)) continue;
            if ((GetNode(parent).flags & NodeFlags::Directory) == 0) return false;
            ++pending[parent];
        }
        work.reserve(live_count);
        for (int32_t i = 0; i < node_count; ++i) {
            // Files and empty folders start the queue.
            if (live[i] != 0 && pending[i] == 0) work.push_back(i);
        }
        for (size_t at = 0; at < work.size(); ++at) {
            const int32_t j = work[at];
            const NodeRecord node = GetNode(j);
            if ((node.flags & NodeFlags::Directory) != 0) out.totals[j] = sizes[j];
            const int32_t parent = node.parent;
            if (!is_live(parent)) continue;
            // Tested before adding, because the unsigned sum would otherwise wrap to a small
            // total.
            if (sizes[parent] > std::numeric_limits<uint64_t>::max() - sizes[j]) {
                out.totals.clear();
                return false;
            }
            sizes[parent] += sizes[j];
            if (--pending[parent] == 0) work.push_back(parent);
        }
        // Nodes on a parent cycle never get down to zero pending children, so they are missing
        // from work and the build fails.
        if (work.size() != live_count) {
            out.totals.clear();
            return false;
        }
        out.valid = true;
        return true;
    } catch (const std::bad_alloc&) {
        // Running out of memory is a failed build like any other: the caller pauses and retries.
        out.totals.clear();
        return false;
    }
}

// Takes no lock, so the caller needs to hold index_lock. An id that is out of range or deleted
// gets the default info; live is set only for a node that passes both tests.
TotalsNodeInfo Engine::GetTotalsNodeInfo(int32_t id) const noexcept {
    TotalsNodeInfo info;
    if (id < 0 || id >= NodeCount() || IsNodeDeleted(id)) return info;
    const NodeRecord node = GetNode(id);
    info.parent = node.parent;
    info.size = GetNodeDetails(id).size;
    info.directory = (node.flags & NodeFlags::Directory) != 0;
    info.live = true;
    return info;
}

}  // namespace quorl::index
