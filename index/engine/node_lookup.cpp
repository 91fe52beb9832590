/*
 * Translates paths into node ids and creates the nodes a path lacks. FindChild answers one step,
 * from the child index first and then from the base's sorted name order; FindPath and EnsurePath
 * repeat it from the root down. Ids below the base count belong to the mapped base, and higher
 * ones index the overlay after subtracting that count. AddPath and AddEntry hold index_lock
 * exclusively and GetPathIndexState holds it shared, while the lookups take no lock themselves and
 * rely on their caller.
 */
#include <algorithm>
#include <cwctype>
#include <mutex>
#include <shared_mutex>

#include "index/engine/engine.h"
#include "index/engine/feed_paths.h"
#include "index/engine/node_names.h"
#include "index/engine/node_paths.h"
#include "index/query/query.h"

namespace quorl::index {

namespace {

int32_t MappedBaseCount(const MappedIndex& base) noexcept {
    // A missing table or a negative count becomes 0, so the casts to unsigned and the id
    // comparisons elsewhere stay meaningful.
    return base.nodes != nullptr && base.node_count > 0 ? base.node_count : 0;
}

// Orders a stored base record against (parent, folded name) the way the base's name order does:
// parent as a signed number, then folded units as unsigned values, then the shorter name first.
// An id outside the node table sorts after everything, which ends a search in a damaged table.
int CompareStoredChild(const MappedIndex& base, uint32_t id, int32_t parent, std::wstring_view folded) noexcept {
    if (id >= static_cast<uint32_t>(MappedBaseCount(base))) return 1;
    const NodeRecord& record = base.nodes[id];
    if (record.parent != parent) return record.parent < parent ? -1 : 1;
    const std::wstring_view name = PoolName(base.names, base.name_units, record);
    const size_t common = std::min(name.size(), folded.size());
    for (size_t i = 0; i < common; ++i) {
        // Only the stored name is folded here; the caller must pass its own name already folded,
        // or the search looks in the wrong place.
        const auto a = static_cast<uint16_t>(FoldUnit(name[i]));
        const auto b = static_cast<uint16_t>(folded[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    if (name.size() == folded.size()) return 0;
    return name.size() < folded.size() ? -1 : 1;
}

}  // namespace

int32_t Engine::FindChild(int32_t parent, std::wstring_view name) const {
    // A key match alone is not proof: the parent and the name are compared again on the node's
    // current state, which also discards entries for nodes that have since moved or been renamed.
    const auto [first, last] = child_index.equal_range(ChildKey(parent, name));
    for (auto entry = first; entry != last; ++entry) {
        const int32_t id = entry->second;
        if (IsNodeDeleted(id)) continue;
        if (GetNode(id).parent == parent && NamesEqualFolded(GetNodeName(id), name)) return id;
    }

    const int32_t base_count = MappedBaseCount(base);
    if (base.name_order == nullptr || base_count == 0) return kNoNode;
    const std::wstring folded = FoldCase(name);
    const uint32_t* begin = base.name_order;
    const uint32_t* end = begin + base_count;
    // The searched value 0u is a placeholder. The comparison ignores it and uses the captured
    // parent and folded name, so the result is the first record not ordered before them.
    const uint32_t* hit = std::lower_bound(begin, end, 0u, [&](uint32_t id, uint32_t) {
        return CompareStoredChild(base, id, parent, folded) < 0;
    });
    // Several records may compare equal, so the walk goes on past deleted or moved ones until the
    // key changes.
    for (; hit != end && CompareStoredChild(base, *hit, parent, folded) == 0; ++hit) {
        const auto id = static_cast<int32_t>(*hit);
        // The name order describes the base as it was written; a node renamed or moved since then
        // is found through the child index above, and its old place no longer counts.
        if (IsNodeDeleted(id)) continue;
        if (GetNode(id).parent == parent && NamesEqualFolded(GetNodeName(id), name)) return id;
    }
    return kNoNode;
}

int32_t Engine::FindPath(std::wstring_view path) const {
    std::wstring text(path);
    std::wstring root;
    std::vector<std::wstring> components;
    if (!SplitIndexPath(text, root, components)) return kNoNode;
    int32_t id = FindChild(kNoNode, root);
    for (const std::wstring& component : components) {
        // Stopping here matters because kNoNode is also the parent of the roots: going on would
        // look up the next component as if it were a root.
        if (id < 0) return kNoNode;
        id = FindChild(id, component);
    }
    return id;
}

int32_t Engine::EnsurePath(NodeTables& tables, std::wstring_view path, bool leaf_is_folder, bool register_child) {
    std::wstring text(path);
    std::wstring root;
    std::vector<std::wstring> components;
    if (!SplitIndexPath(text, root, components)) return kNoNode;

    const auto find = [&](int32_t parent, std::wstring_view name) {
        // With register_child the search covers the base and the overlay and returns engine-wide
        // ids. Without it only the given tables are searched, and an id is a plain index into
        // them, as the flags lookup below relies on.
        return register_child ? FindChild(parent, name) : FindChildInTables(tables, parent, name);
    };
    int32_t id = find(kNoNode, root);
    if (id < 0) {
        // A root made here is marked Excluded, so NodeMatches does not report it as a result.
        id = AddNode(tables, kNoNode, root, NodeFlags::Directory | NodeFlags::Excluded, 0, 0, 0, register_child,
                     nullptr);
    }
    for (size_t i = 0; i < components.size(); ++i) {
        // For the components a and b.txt with leaf_is_folder false, a becomes a folder and only
        // b.txt a file. An existing folder in the place of a leaf file is accepted as it is.
        const bool is_leaf_file = i + 1 == components.size() && !leaf_is_folder;
        const int32_t child = find(id, components[i]);
        if (child >= 0) {
            const uint8_t flags =
                register_child ? GetNode(child).flags : tables.nodes[static_cast<size_t>(child)].flags;
            // The index holds a file where the path needs a folder: it no longer describes the
            // tree, and nodes hung below a file would break every later merge and replay.
            if (!is_leaf_file && (flags & NodeFlags::Directory) == 0) {
                MarkJournalGap();
                return kNoNode;
            }
            id = child;
            continue;
        }
        id = AddNode(tables, id, components[i], is_leaf_file ? 0 : NodeFlags::Directory, 0, 0, 0, register_child,
                     nullptr);
    }
    return id;
}

void Engine::AddPath(std::wstring_view path, std::wstring_view /*name*/, bool leaf_is_folder, uint64_t size,
                     uint64_t filetime) {
    std::unique_lock lock(index_lock);
    const bool building = rebuilding.load();
    // During a rebuild new paths go to the tables under construction and leave the child index
    // alone; otherwise they go to the overlay.
    NodeTables& target = building ? build_tables : overlay;
    const int32_t id = EnsurePath(target, path, leaf_is_folder, !building);
    // Size and time both being 0 means there is nothing to store, so details recorded earlier
    // stay.
    if (id >= 0 && (size != 0 || filetime != 0)) {
        const NodeDetails details{FileTimeToUnixSeconds(filetime), size};
        const int32_t base_count = MappedBaseCount(base);
        if (building) {
            build_tables.details[static_cast<size_t>(id)] = details;
        } else if (id < base_count) {
            // Details of a base node are changed through an override. The current parent and flags
            // are read before operator[] can insert a blank entry, then copied in, because
            // has_parent makes the override's own parent count.
            const NodeRecord current = GetNode(id);
            NodeOverride& change = overrides[id];
            change.parent = current.parent;
            change.flags = current.flags;
            change.has_parent = true;
            change.details = details;
            change.has_details = true;
        } else {
            overlay.details[static_cast<size_t>(id - base_count)] = details;
        }
    }
    indexed_count.store(building ? static_cast<uint64_t>(build_tables.Count()) : static_cast<uint64_t>(NodeCount()));
    MarkIndexChanged();
}

void Engine::AddEntry(std::wstring_view path, std::wstring_view /*name*/, bool directory, uint64_t size,
                      uint64_t filetime) {
    std::unique_lock lock(index_lock);
    const int32_t base_count = MappedBaseCount(base);
    const int32_t before = NodeCount();
    const int32_t id = EnsurePath(overlay, path, directory, true);
    // kNoNode is negative, so this one test covers both cases.
    if (id < base_count) return;  // a path that does not split, or one the base already holds
    const auto flags_of = [&](int32_t node) -> uint8_t& { return overlay.nodes[static_cast<size_t>(node - base_count)].flags; };
    // Ids from before up to the new count were made by this call. If the count was 100 and the
    // path needed three nodes, 100 and 101 are folders on the way and 102 is the entry; the first
    // two are hidden and listed as synthetic.
    for (int32_t made = before; made < NodeCount(); ++made) {
        if (made == id) continue;
        flags_of(made) |= NodeFlags::Excluded;
        synthetic_folders.push_back(made);
    }
    // A folder first made on the way to another entry, now added as an entry of its own.
    const auto made_before = std::find(synthetic_folders.begin(), synthetic_folders.end(), id);
    // Leaving it in the list would keep a real entry hidden and out of the count below.
    if (made_before != synthetic_folders.end()) {
        synthetic_folders.erase(made_before);
        flags_of(id) &= static_cast<uint8_t>(~NodeFlags::Excluded);
    }
    // Unlike AddPath, this stores the details even when they are zero, replacing earlier ones.
    overlay.details[static_cast<size_t>(id - base_count)] = NodeDetails{FileTimeToUnixSeconds(filetime), size};
    // Synthetic folders occupy ids but are not entries, so they are taken off the count.
    indexed_count.store(static_cast<uint64_t>(NodeCount()) - synthetic_folders.size());
    MarkIndexChanged();
    ready.store(true);
}

uint8_t Engine::GetPathIndexState(std::wstring_view path) {
    const std::wstring normalized = NormalizeFeedPath(path);
    if (!ready.load()) return kPathIndexNotReady;
    // Network paths are turned away before the lock is taken.
    if (normalized.size() >= 2 && normalized[0] == L'\\' && normalized[1] == L'\\') return kPathNotIndexed;

    std::shared_lock lock(index_lock);
    if (normalized.size() >= 2 && normalized[1] == L':') {
        const auto letter = std::towupper(normalized[0]);
        for (const VolState& volume : volumes) {
            // The drive letter is compared without regard to case. An excluded volume gets its own
            // state, ahead of the path lookup that would report only "not indexed".
            if (std::towupper(static_cast<wchar_t>(volume.drive_letter)) != letter) continue;
            if (std::find(excluded_root_ids.begin(), excluded_root_ids.end(), volume.root_id) !=
                excluded_root_ids.end()) {
                return kPathVolumeNotIndexed;
            }
        }
    }
    const int32_t id = FindPath(normalized);
    // An Excluded node exists just to carry its children, so finding one does not make the path
    // indexed.
    if (id >= 0 && (GetNode(id).flags & NodeFlags::Excluded) == 0) {
        return IsUnderExcludedPath(normalized) ? kPathNotIndexed : kPathIndexed;
    }
    return kPathNotIndexed;
}

}  // namespace quorl::index
