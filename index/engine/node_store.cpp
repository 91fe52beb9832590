/*
 * Nodes are read and changed across two stores seen as one range of ids: the mapped base comes
 * first and the growable overlay follows. Base records are never written; a change to one lives in
 * an override that the reads lay over the stored record, and a deletion shows either in the set of
 * deleted ids or as a flag. Added nodes go to the end of the tables and, if asked, into the child
 * index, which can be rebuilt from the overlay and the overrides.
 */
#include <algorithm>
#include <iterator>

#include "index/engine/engine.h"
#include "index/engine/node_names.h"
#include "index/engine/node_paths.h"

namespace quorl::index {

namespace {

// The base's node count, 0 while no base (or no node table) is mapped.
int32_t BaseCount(const MappedIndex& base) noexcept {
    return base.nodes != nullptr && base.node_count > 0 ? base.node_count : 0;
}

// A stored record as the node reads see it: an override's parent and flags, and its name.
void ApplyOverride(const NodeOverride& change, NodeRecord& record) noexcept {
    if (change.has_parent) {
        record.parent = change.parent;
        record.flags = change.flags;
    }
    if (change.has_name) {
        // The new offset counts in the overlay's pool even when the record came from the base, so
        // a renamed record must not be resolved against the base's names.
        record.name_offset = change.name_offset;
        record.name_length = change.name_length;
    }
}

}  // namespace

// Overlay entry i has the id base count + i, so ids of overlay nodes hold only as long as the
// base's count stays the same.
int32_t Engine::NodeCount() const noexcept { return BaseCount(base) + overlay.Count(); }

const NodeOverride* Engine::FindOverride(int32_t id) const noexcept {
    // Most of the time nothing is changed since the base was written, and every node read of a
    // query comes through here.
    if (overrides.empty()) return nullptr;
    const auto found = overrides.find(id);
    return found != overrides.end() ? &found->second : nullptr;
}

NodeRecord Engine::GetNode(int32_t id) const noexcept {
    NodeRecord record;
    // An id out of range yields the default record, with parent -1 and no flags. That looks like a
    // live top node, so callers that cannot vouch for an id must check it themselves.
    if (id < 0 || id >= NodeCount()) return record;
    const int32_t base_count = BaseCount(base);
    record = id < base_count ? base.nodes[id] : overlay.nodes[static_cast<size_t>(id - base_count)];
    if (const NodeOverride* found = FindOverride(id); found != nullptr) ApplyOverride(*found, record);
    return record;
}

std::wstring_view Engine::GetNodeName(int32_t id) const noexcept {
    if (id < 0 || id >= NodeCount()) return {};
    // An override that only moves the node or changes its details leaves the stored name in force,
    // so the read goes on to the store below.
    if (const NodeOverride* found = FindOverride(id); found != nullptr && found->has_name) {
        NodeRecord named;
        named.name_offset = found->name_offset;
        named.name_length = found->name_length;
        return PoolName(overlay.names.data(), overlay.names.size(), named);
    }
    const int32_t base_count = BaseCount(base);
    if (id < base_count) return PoolName(base.names, base.name_units, base.nodes[id]);
    return PoolName(overlay.names.data(), overlay.names.size(), overlay.nodes[static_cast<size_t>(id - base_count)]);
}

NodeDetails Engine::GetNodeDetails(int32_t id) const noexcept {
    if (id < 0 || id >= NodeCount()) return {};
    if (const NodeOverride* found = FindOverride(id); found != nullptr && found->has_details) return found->details;
    const int32_t base_count = BaseCount(base);
    // A base may be mapped without its details table; its nodes then report time 0 (unknown) and
    // size 0.
    if (id < base_count) return base.details != nullptr ? base.details[id] : NodeDetails{};
    return overlay.details[static_cast<size_t>(id - base_count)];
}

bool Engine::IsNodeDeleted(int32_t id) const noexcept {
    // A node counts as deleted by either mark, so looking at the flags from GetNode alone would
    // miss ids that are only in the set.
    if (!deleted_ids.empty() && deleted_ids.count(id) != 0) return true;
    return (GetNode(id).flags & NodeFlags::Deleted) != 0;
}

int32_t Engine::FindNodeByFrn(const VolState& volume, uint64_t file_reference) const noexcept {
    // References noted since the base was written are asked first, so that they win over an older
    // entry for the same reference in the base's table.
    if (const int32_t newest = volume.frn_appended.LastNode(file_reference); newest != kNoNode) return newest;
    if (volume.frn_sorted != nullptr && volume.frn_sorted_count != 0) {
        const FrnEntry* begin = volume.frn_sorted;
        const FrnEntry* end = begin + volume.frn_sorted_count;
        // The binary search needs the table in ascending order of file_reference. It stops at the
        // first entry not below the key, which is why equality is tested afterwards.
        const FrnEntry* hit = std::lower_bound(
            begin, end, file_reference, [](const FrnEntry& entry, uint64_t key) { return entry.file_reference < key; });
        if (hit != end && hit->file_reference == file_reference) return hit->node;
    }
    return volume.frn_unsorted.FirstNode(file_reference);
}

int32_t Engine::AddNode(NodeTables& tables, int32_t parent, std::wstring_view name, uint8_t flags,
                        uint64_t file_reference, uint64_t size, uint64_t filetime, bool register_child,
                        VolState* volume) {
    // The record holds the length in 16 bits; a longer name is cut here so that the cast below
    // cannot wrap it to a small number.
    const size_t length = std::min<size_t>(name.size(), kMaxStoredNameUnits);
    NodeRecord record;
    record.parent = parent;
    // The offset must be taken before the units are appended, as it is the pool's old end. If a
    // later step throws, the units stay in the pool with no record pointing at them.
    record.name_offset = static_cast<uint32_t>(tables.names.size());
    record.name_length = static_cast<uint16_t>(length);
    record.flags = flags;
    tables.names.insert(tables.names.end(), name.begin(), name.begin() + static_cast<ptrdiff_t>(length));
    tables.nodes.push_back(record);
    try {
        tables.details.push_back({FileTimeToUnixSeconds(filetime), size});
    } catch (...) {
        // Every read takes a node's details by its index: the two arrays never differ in length.
        tables.nodes.pop_back();
        throw;
    }

    // The id is local to the tables unless the child is registered, which presumes that the tables
    // are the overlay. With 1000 base nodes, the overlay's third node is 2 locally and 1002 once
    // registered. The file reference below is stored with whichever of the two applies.
    int32_t id = tables.Count() - 1;
    if (register_child) {
        id += BaseCount(base);
        // The name is indexed as stored, already cut, so that a rebuild from the pool arrives at
        // the same key.
        AddChildIndex(parent, name.substr(0, length), id);
    }
    if (file_reference != 0 && volume != nullptr) volume->frn_appended.push_back({file_reference, id});
    return id;
}

void Engine::AddChildIndex(int32_t parent, std::wstring_view name, int32_t id) {
    child_index.emplace(ChildKey(parent, name), id);
}

void Engine::RemoveChildIndex(int32_t parent, std::wstring_view name, int32_t id) {
    // Parent and name must be those the node was added under, so an entry has to be removed before
    // its node is moved or renamed. Siblings with colliding hashes share a key, hence the
    // comparison of ids; when no entry matches, nothing happens.
    const auto [first, last] = child_index.equal_range(ChildKey(parent, name));
    for (auto entry = first; entry != last; ++entry) {
        if (entry->second == id) {
            child_index.erase(entry);
            return;
        }
    }
}

void Engine::RebuildChildIndex() {
    child_index.clear();
    // Enough room for the worst case, in which each overlay node and each override adds one entry,
    // so filling the index does not rehash it.
    child_index.reserve(static_cast<size_t>(overlay.Count()) + overrides.size());
    const int32_t first_overlay = BaseCount(base);
    // An overlay node's name lies in the overlay's pool whether or not an override renames it, so
    // one override lookup gives what IsNodeDeleted, GetNode and GetNodeName would each look up.
    for (int32_t local = 0; local < overlay.Count(); ++local) {
        const int32_t id = first_overlay + local;
        if (!deleted_ids.empty() && deleted_ids.count(id) != 0) continue;
        NodeRecord record = overlay.nodes[static_cast<size_t>(local)];
        if (const NodeOverride* found = FindOverride(id); found != nullptr) ApplyOverride(*found, record);
        if ((record.flags & NodeFlags::Deleted) != 0) continue;
        AddChildIndex(record.parent, PoolName(overlay.names.data(), overlay.names.size(), record), id);
    }
    for (const auto& [id, change] : overrides) {
        // Overlay ids were handled with their overrides above and would be entered twice. A base
        // node whose details alone changed keeps its parent and name, so it needs no entry here.
        if (id >= first_overlay || (!change.has_parent && !change.has_name) || IsNodeDeleted(id)) continue;
        AddChildIndex(GetNode(id).parent, GetNodeName(id), id);
    }
}

void Engine::MarkIndexChanged() {
    ++change_generation;
    totals_change_count.fetch_add(1);
    // A batch keeps the totals current itself; any other change leaves them describing an older
    // index, and the next request may build them anew at once.
    if (!totals_batch) {
        folder_totals.valid = false;
        folder_totals.totals.clear();
        folder_totals.retry_after = 0;
    }
}

std::wstring BuildNodePath(int32_t id, int32_t id_limit, const Engine& engine) {
    // Reading through the engine puts moves and renames of any ancestor into the path. Deletion is
    // not looked at, so a deleted node still gets a path if its chain of parents holds.
    return BuildPathFromNodes(
        id, id_limit, [&](int32_t node) { return engine.GetNode(node).parent; },
        [&](int32_t node) { return engine.GetNodeName(node); });
}

std::wstring Engine::NodePath(int32_t id) const { return BuildNodePath(id, NodeCount(), *this); }

}  // namespace quorl::index
