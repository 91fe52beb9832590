#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <utility>
#include <vector>

#include "index/engine/engine.h"

namespace quorl::index {

namespace {

// A child of the overlay or of a changed base node: its current parent and its id.
using ParentChildPair = std::pair<int32_t, int32_t>;

// Whether a base node's stored parent comes before `parent` in the name order, which sorts by
// parent as a signed number. An id outside the node table sorts after everything, so a damaged
// table ends the search instead of being read past its end.
bool StoredParentBefore(const MappedIndex& mapped, int32_t base_count, uint32_t id, int32_t parent) noexcept {
    if (id >= static_cast<uint32_t>(base_count)) return false;
    return mapped.nodes[id].parent < parent;
}

}  // namespace

void Engine::RefreshExcludedSubtree(int32_t root, DeltaLog* log) {
    const int32_t base_count = MappedNodeCount(base);
    const int32_t node_count = NodeCount();
    if (root < 0 || root >= node_count) return;

    // The base's name order knows only the parents of the snapshot; every node added or moved
    // since is found here instead.
    std::vector<ParentChildPair> changed_children;
    changed_children.reserve(static_cast<size_t>(node_count - base_count) + overrides.size());
    for (int32_t id = base_count; id < node_count; ++id) {
        if (!IsNodeDeleted(id)) changed_children.emplace_back(GetNode(id).parent, id);
    }
    for (const auto& [id, change] : overrides) {
        if (id < 0 || id >= base_count || !change.has_parent || IsNodeDeleted(id)) continue;
        changed_children.emplace_back(change.parent, id);
    }
    std::sort(changed_children.begin(), changed_children.end());

    const uint32_t* order_begin = base.name_order;
    const uint32_t* order_end = order_begin != nullptr ? order_begin + base_count : nullptr;

    std::vector<int32_t> queue{root};
    std::unordered_set<int32_t> visited{root};
    std::vector<int32_t> children;
    for (size_t next = 0; next < queue.size(); ++next) {
        const int32_t folder = queue[next];
        const NodeRecord folder_record = GetNode(folder);
        const bool folder_is_top = folder_record.parent < 0;
        const bool inherits_exclusion = !folder_is_top && (folder_record.flags & NodeFlags::Excluded) != 0;

        children.clear();
        if (order_begin != nullptr) {
            const uint32_t* hit = std::lower_bound(order_begin, order_end, folder, [&](uint32_t id, int32_t parent) {
                return StoredParentBefore(base, base_count, id, parent);
            });
            for (; hit != order_end && *hit < static_cast<uint32_t>(base_count) && base.nodes[*hit].parent == folder;
                 ++hit) {
                children.push_back(static_cast<int32_t>(*hit));
            }
        }
        for (auto pair = std::lower_bound(changed_children.begin(), changed_children.end(),
                                          ParentChildPair{folder, kNoNode});
             pair != changed_children.end() && pair->first == folder; ++pair) {
            children.push_back(pair->second);
        }

        for (const int32_t child : children) {
            const NodeRecord record = GetNode(child);
            // The name order holds the parent at snapshot time: a base node moved away since is
            // no longer a child of this folder.
            if (record.parent != folder || IsNodeDeleted(child) || !visited.insert(child).second) continue;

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
                    change.parent = record.parent;
                    change.flags = flags;
                    change.has_parent = true;
                } else {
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
            if ((flags & NodeFlags::Directory) != 0) queue.push_back(child);
        }
    }
}

}  // namespace quorl::index
