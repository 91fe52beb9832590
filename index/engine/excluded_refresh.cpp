/*
 * Recomputes the Excluded flag of each live node below a folder and stores only the flags that
 * differ. A node of the mapped base gets an override, a newer one has its overlay record changed,
 * and the delta log, when given, receives the same change. The folder itself is left as it is. No
 * lock is taken here, so the caller must keep readers out.
 */
#include <cstdint>

#include "index/engine/engine.h"

namespace quorl::index {

void Engine::RefreshExcludedSubtree(int32_t root, DeltaLog* log) {
    const int32_t base_count = MappedNodeCount(base);
    const int32_t node_count = NodeCount();
    // The folder's own state, taken once for all of its children.
    int32_t folder_seen = kNoNode;
    bool folder_is_top = false;
    bool inherits_exclusion = false;
    ForEachLiveDescendant(root, [&](int32_t folder, int32_t child, const NodeRecord& record) {
        if (folder != folder_seen) {
            const NodeRecord folder_record = GetNode(folder);
            folder_seen = folder;
            folder_is_top = folder_record.parent < 0;
            // A child inherits the flag its folder holds now, so the walk must reach a folder
            // before its children. A top node's own flag is not passed down.
            inherits_exclusion = !folder_is_top && (folder_record.flags & NodeFlags::Excluded) != 0;
        }
        bool excluded = inherits_exclusion;
        if (!inherits_exclusion) {
            excluded = IsSkippedName(folder_is_top, GetNodeName(child)) ||
                       IsUnderExcludedPath(BuildNodePath(child, node_count, *this));
        }
        const uint8_t flags = excluded ? static_cast<uint8_t>(record.flags | NodeFlags::Excluded)
                                       : static_cast<uint8_t>(record.flags & ~NodeFlags::Excluded);
        if (flags != record.flags) {
            if (child < base_count) {
                NodeOverride& change = overrides[child];
                // The override holds parent and flags together, so the unchanged parent is written
                // too.
                change.parent = record.parent;
                change.flags = flags;
                change.has_parent = true;
            } else {
                // With 1000 base nodes, id 1003 is overlay slot 3.
                overlay.nodes[static_cast<size_t>(child - base_count)].flags = flags;
                // A replayed change to an overlay node lives in an override, which the reads
                // prefer to the record.
                if (const auto found = overrides.find(child); found != overrides.end() && found->second.has_parent) {
                    found->second.flags = flags;
                }
            }
            if (log != nullptr) {
                log->AppendChange(child, DeltaChange::ParentAndFlags, record.parent, flags, 0, 0, {});
            }
        }
    });
}

}  // namespace quorl::index
