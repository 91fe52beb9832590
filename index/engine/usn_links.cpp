/*
 * Finds the index nodes that share one file reference, as the names of a hard-linked file do, and
 * takes a single such node out of the index. The lookup gathers hits from three tables of the
 * volume; the removal reports the change, then updates the tombstones, child index, delta log and
 * folder totals. It takes no lock itself, so the caller must already hold the index exclusively.
 */
#include <algorithm>

#include "index/engine/engine.h"
#include "index/engine/usn_apply_context.h"

namespace quorl::index {

void Engine::FindNodesByFrn(const VolState& volume, uint64_t file_reference, std::vector<int32_t>& out) const {
    out.clear();
    const int32_t count = NodeCount();
    // A removed node may still be listed in these tables, so tombstones are filtered here.
    const auto keep = [&](int32_t id) {
        if (id < 0 || id >= count || IsNodeDeleted(id)) return;
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    };
    volume.frn_appended.ForEachNode(file_reference, keep);
    if (volume.frn_sorted != nullptr && volume.frn_sorted_count != 0) {
        const FrnEntry* end = volume.frn_sorted + volume.frn_sorted_count;
        // The search lands on the first of a run: for key 7 in 5, 7, 7, 9 it visits both sevens
        // and stops at 9.
        for (const FrnEntry* hit = std::lower_bound(
                 volume.frn_sorted, end, file_reference,
                 [](const FrnEntry& entry, uint64_t key) { return entry.file_reference < key; });
             hit != end && hit->file_reference == file_reference; ++hit) {
            keep(hit->node);
        }
    }
    volume.frn_unsorted.ForEachNode(file_reference, keep);
}

uint64_t Engine::FileReferenceOfPath(const std::wstring& path) const {
    return volume_access.FileReferenceOfPath(path);
}

void Engine::RemoveLinkNode(UsnApplyContext& apply, int32_t link) {
    // Skipping a node already deleted keeps deleted_count from counting it twice.
    if (link == apply.node || link < 0 || link >= NodeCount() || IsNodeDeleted(link)) return;
    // Taken while the node is still live, since the totals are adjusted by the difference.
    const TotalsNodeInfo before = GetTotalsNodeInfo(link);

    const std::wstring path = NodePath(link);
    const NodeRecord record = GetNode(link);
    if (!path.empty() && (record.flags & NodeFlags::Excluded) == 0 && !IsUnderExcludedPath(path)) {
        ChangeRecord change = NewUsnChangeRecord(apply, ChangeKind::Deleted);
        change.is_directory = false;
        change.path = path;
        EmitUsnChange(*this, change);
    }

    // The tombstone goes in first: it is the one step here that allocates, so running out of
    // memory leaves the link as it was.
    deleted_ids.insert(link);
    ++deleted_count;
    RemoveChildIndex(record.parent, GetNodeName(link), link);
    MarkIndexChanged();
    if (apply.log != nullptr) apply.log->AppendRemove(link);

    totals_change_count.fetch_add(1);
    AdjustFolderTotals(link, before, GetTotalsNodeInfo(link));
}

}  // namespace quorl::index
