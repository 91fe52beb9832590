#include <algorithm>
#include <cstddef>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "index/engine/engine.h"

namespace quorl::index {

namespace {

// A node found by its current parent: the overlay's nodes and the moved or renamed base nodes,
// whose parent the base's name order no longer tells.
using ChildPair = std::pair<int32_t, int32_t>;

// Whether a base node's stored parent comes before `parent` in the name order, which sorts by
// parent as a signed number. An id outside the node table sorts after everything, so a damaged
// table ends the search instead of being read past its end.
bool StoredParentBefore(const MappedIndex& mapped, int32_t base_count, uint32_t id, int32_t parent) noexcept {
    if (id >= static_cast<uint32_t>(base_count)) return false;
    return mapped.nodes[id].parent < parent;
}

}  // namespace

void Engine::ForEachLiveDescendant(int32_t root, const DescendantVisit& visit) {
    const int32_t base_count = MappedNodeCount(base);
    const int32_t node_count = NodeCount();
    if (root < 0 || root >= node_count) return;

    const uint32_t* order_begin = base_count > 0 ? base.name_order : nullptr;
    const uint32_t* order_end = order_begin != nullptr ? order_begin + base_count : nullptr;
    // Without a name order the base's children can be found only by their parents, like the rest.
    const int32_t first_listed = order_begin != nullptr ? base_count : 0;
    std::vector<ChildPair> listed;
    for (int32_t id = first_listed; id < node_count; ++id) {
        if (!IsNodeDeleted(id)) listed.emplace_back(GetNode(id).parent, id);
    }
    if (order_begin != nullptr) {
        for (const auto& [id, change] : overrides) {
            if (id < 0 || id >= base_count || !change.has_parent || IsNodeDeleted(id)) continue;
            listed.emplace_back(change.parent, id);
        }
    }
    std::sort(listed.begin(), listed.end());

    std::vector<int32_t> queue{root};
    std::unordered_set<int32_t> visited{root};
    std::vector<int32_t> children;
    for (size_t next = 0; next < queue.size(); ++next) {
        const int32_t folder = queue[next];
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
        for (auto pair = std::lower_bound(listed.begin(), listed.end(), ChildPair{folder, kNoNode});
             pair != listed.end() && pair->first == folder; ++pair) {
            children.push_back(pair->second);
        }

        for (const int32_t child : children) {
            const NodeRecord record = GetNode(child);
            // The name order holds the parents of the snapshot: a base node moved away since is no
            // longer a child here.
            if (record.parent != folder || IsNodeDeleted(child) || !visited.insert(child).second) continue;
            visit(folder, child, record);
            if ((record.flags & NodeFlags::Directory) != 0) queue.push_back(child);
        }
    }
}

void Engine::MarkSubtreeDeleted(int32_t root, DeltaLog* log) {
    ForEachLiveDescendant(root, [&](int32_t folder, int32_t child, const NodeRecord&) {
        RemoveChildIndex(folder, GetNodeName(child), child);
        deleted_ids.insert(child);
        ++deleted_count;
        if (log != nullptr) log->AppendRemove(child);
    });
}

}  // namespace quorl::index
