/*
 * Decides whether a node satisfies a parsed query. NodeMatches rules out deleted, excluded and
 * out-of-scope nodes first, then tries the query's groups, where all terms of one group must hold
 * and one such group is enough. The Read methods choose per node between an attached shard and the
 * engine's own accessors, so the matching code works with engine-wide ids throughout. Parent
 * chains are walked with a loop check, since damaged data could otherwise keep a search running
 * for ever.
 */
#include <string>

#include "index/engine/engine.h"
#include "index/engine/node_names.h"
#include "index/engine/node_paths.h"
#include "index/query/name_match.h"

namespace quorl::index {

namespace {

// The attached shard that holds a base node without an override, or null: the node is then read
// through the engine's own accessors.
const Engine::ShardEntry* AttachedShardOf(const Engine& engine, int32_t id) noexcept {
    if (!engine.shards_attached || id < 0 || id >= MappedNodeCount(engine.base)) return nullptr;
    // The shard holds the record as it was written, so reading an overridden node there would miss
    // its newer state.
    if (engine.FindOverride(id) != nullptr) return nullptr;
    for (const Engine::ShardEntry& entry : engine.volume_shards) {
        // The end is exclusive, and the extra count test keeps the local index inside the mapped
        // node table.
        if (entry.first <= id && id < entry.end && entry.mapped &&
            id - entry.first < MappedNodeCount(*entry.mapped)) {
            return &entry;
        }
    }
    return nullptr;
}

constexpr uint64_t kUnixEpochSeconds = 11644473600ull;
// A modified time of 1 second becomes (1 + 11644473600) * 10000000 = 116444736010000000 units
// before it meets a date term.
constexpr uint64_t kFileTimeUnitsPerSecond = 10000000ull;

// A path term without wildcards names one folder of the ancestry: the node's own name or the name
// of a folder above it. A damaged chain that loops ends the walk as "not found".
bool AncestryNameHolds(const Engine& engine, int32_t id, const QueryTerm& term) {
    const int32_t limit = engine.NodeCount();
    uint64_t power = 1;
    uint64_t steps = 1;
    int32_t guard = kNoNode;
    int32_t current = id;
    while (current >= 0 && current < limit && current != guard) {
        if (MatchNameText(engine.ReadNodeName(current), term)) return true;
        // The guard jumps to the current node at the 1st, 3rd, 7th and 15th visit and so on, with
        // the gap doubling. Once the gap is as long as a loop and the guard sits inside it, the
        // walk meets the guard and ends: for A and B naming each other as parent, the third visit
        // is A again.
        if (steps == power) {
            power *= 2;
            steps = 0;
            guard = current;
        }
        ++steps;
        current = engine.ReadNode(current).parent;
    }
    return false;
}

bool TextTestHolds(const Engine& engine, int32_t id, std::wstring_view name, const QueryTerm& term) {
    if (!term.on_path) return MatchNameText(name, term);
    // A wildcard can span separators, so it needs the full path built; other path terms are tested
    // against one name at a time, which avoids building it.
    if (term.name_match == NameMatch::Wildcard) {
        const std::wstring path = BuildPathFromNodes(
            id, engine.NodeCount(), [&](int32_t node) { return engine.ReadNode(node).parent; },
            [&](int32_t node) { return engine.ReadNodeName(node); });
        return MatchWildcard(path, term);
    }
    return AncestryNameHolds(engine, id, term);
}

// One term on one node; the details are read at most once per node, and only when a term needs them.
bool TermHoldsForNode(const Engine& engine, int32_t id, const NodeRecord& record, std::wstring_view name,
                      const QueryTerm& term, bool needSizeDate, NodeDetails& details, bool& detailsRead) {
    const bool directory = (record.flags & NodeFlags::Directory) != 0;
    if (term.folders_only && !directory) return false;
    if (term.files_only && directory) return false;
    // The match and the exclude flag being equal means failure: a hit on an excluded extension, or
    // a miss on a wanted one. The size, date and text tests below use the same comparison.
    if (!term.extensions.empty() && MatchExtensionTerm(name, term) == term.exclude_extensions) return false;
    // With needSizeDate false, size and date conditions are passed over as if they held, so a
    // caller must set it when the query has them.
    if (needSizeDate && (term.size_op != SizeOp::None || term.has_date)) {
        if (!detailsRead) {
            details = engine.ReadNodeDetails(id);
            detailsRead = true;
        }
        if (term.size_op != SizeOp::None && MatchSizeTerm(details.size, term) == term.exclude_size) return false;
        if (term.has_date) {
            // An unknown time is in no range, so it fails every date term and passes every negated one.
            const bool inRange =
                details.modified != 0 &&
                MatchDateTerm((details.modified + kUnixEpochSeconds) * kFileTimeUnitsPerSecond, term);
            if (inRange == term.exclude_date) return false;
        }
    }
    if (term.name_match != NameMatch::None && TextTestHolds(engine, id, name, term) == term.negated) return false;
    return true;
}

}  // namespace

NodeRecord Engine::ReadNode(int32_t id) const noexcept {
    const ShardEntry* shard = AttachedShardOf(*this, id);
    if (shard == nullptr) return GetNode(id);
    NodeRecord node = shard->mapped->nodes[id - shard->first];
    // Shards keep parents and subtree ends relative to their volume.
    if (node.parent >= 0) node.parent += shard->first;
    // Zero stands for "no range" and must stay zero; shifted, it would look like a real end.
    if (node.subtree_end != 0) node.subtree_end += static_cast<uint32_t>(shard->first);
    return node;
}

std::wstring_view Engine::ReadNodeName(int32_t id) const noexcept {
    const ShardEntry* shard = AttachedShardOf(*this, id);
    if (shard == nullptr) return GetNodeName(id);
    const MappedIndex& mapped = *shard->mapped;
    const NodeRecord& node = mapped.nodes[id - shard->first];
    // The sum is taken in 64 bits so a damaged offset cannot wrap past the test; such a node reads
    // as having an empty name. The view returned below points into the mapping and is valid only
    // while that stays mapped.
    if (mapped.names == nullptr || static_cast<uint64_t>(node.name_offset) + node.name_length > mapped.name_units) {
        return {};
    }
    return std::wstring_view(mapped.names + node.name_offset, node.name_length);
}

NodeDetails Engine::ReadNodeDetails(int32_t id) const noexcept {
    const ShardEntry* shard = AttachedShardOf(*this, id);
    if (shard == nullptr || shard->mapped->details == nullptr) return GetNodeDetails(id);
    return shard->mapped->details[id - shard->first];
}

bool Engine::IsInSubtree(int32_t node, int32_t folder) const noexcept {
    // A negative folder means no restriction, so every node is inside.
    if (folder < 0) return true;
    const int32_t total = NodeCount();
    const int32_t base_count = MappedNodeCount(base);
    // In preorder a folder's descendants follow it directly: folder 10 with end 15 holds 10 to 14.
    // An override may have moved a node out of its range, so the shortcut needs an empty override
    // table.
    if (preorder_valid && overrides.empty() && folder < base_count) {
        const int64_t end = base.nodes[folder].subtree_end;
        if (folder < end && end <= total && folder <= node && node < end && node < base_count) return true;
    }
    // A range that does not answer "inside" proves nothing: the parents decide.
    uint64_t power = 1;
    uint64_t steps = 1;
    int32_t guard = kNoNode;
    int32_t current = node;
    while (current >= 0 && current < total && current != guard) {
        if (current == folder) return true;
        if (steps == power) {
            power *= 2;
            steps = 0;
            guard = current;
        }
        ++steps;
        current = ReadNode(current).parent;
    }
    return false;
}

int32_t Engine::SubtreeEnd(int32_t folder) const noexcept {
    // kNoNode tells the caller that no contiguous range can be relied on, not that the folder is
    // empty; a folder without children returns its own id plus 1.
    if (folder < 0 || !preorder_valid || !overrides.empty()) return kNoNode;
    if (folder >= NodeCount()) return kNoNode;
    const int64_t end = ReadNode(folder).subtree_end;
    if (folder < end && end <= NodeCount()) return static_cast<int32_t>(end);
    return kNoNode;
}

bool Engine::NodeMatches(int32_t id, const ParsedQuery& query, int32_t scopeId, bool foldersOnly,
                         bool needSizeDate) const {
    if (IsNodeDeleted(id)) return false;
    for (const int32_t excluded : excluded_root_ids) {
        if (IsInSubtree(id, excluded)) return false;
    }
    const NodeRecord record = ReadNode(id);
    // Nodes without a parent are roots and are not results themselves.
    if (record.parent < 0 || (record.flags & (NodeFlags::Excluded | NodeFlags::Deleted)) != 0) return false;
    if (foldersOnly && (record.flags & NodeFlags::Directory) == 0) return false;
    if (scopeId >= 0 && !IsInSubtree(id, scopeId)) return false;
    if (query.groups.empty()) return true;

    const std::wstring_view name = ReadNodeName(id);
    // Shared by all groups, so a node tested against several size or date terms has its details
    // fetched once.
    NodeDetails details;
    bool detailsRead = false;
    for (const auto& group : query.groups) {
        bool holds = true;
        for (const QueryTerm& term : group) {
            if (!TermHoldsForNode(*this, id, record, name, term, needSizeDate, details, detailsRead)) {
                holds = false;
                break;
            }
        }
        if (holds) return true;
    }
    return false;
}

}  // namespace quorl::index
