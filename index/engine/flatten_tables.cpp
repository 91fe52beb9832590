#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "index/engine/engine.h"
#include "index/query/query.h"

namespace quorl::index {

namespace {

// Marks a node in the parents' table as deleted: it is emitted nowhere and counts under no parent.
constexpr int32_t kDeadNode = std::numeric_limits<int32_t>::min();

struct NamedChild {
    std::wstring_view name;
    int32_t id = kNoNode;
};

// The order of siblings: folded units, then the shorter name, then the older id.
bool ChildBefore(const NamedChild& a, const NamedChild& b, const std::array<wchar_t, 65536>& fold) noexcept {
    const size_t common = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < common; ++i) {
        const auto x = static_cast<uint16_t>(fold[static_cast<uint16_t>(a.name[i])]);
        const auto y = static_cast<uint16_t>(fold[static_cast<uint16_t>(b.name[i])]);
        if (x != y) return x < y;
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.id < b.id;
}

}  // namespace

// The flatten's tables over the old ids: each live node's parent (kDeadNode for a deleted one), the
// child lists by counting sort, old id to new id, and the stack of the pre-order walk.
struct Engine::FlattenWork {
    struct Frame {
        int32_t new_id = kNoNode;
        uint32_t next = 0;  // the next entry of the node's child list
        uint32_t end = 0;
    };

    std::vector<int32_t> parents;
    std::vector<uint32_t> child_starts;  // N + 1 offsets into children
    std::vector<int32_t> children;
    std::vector<int32_t> map;
    std::vector<Frame> stack;

    bool Live(int32_t id) const noexcept { return parents[static_cast<size_t>(id)] != kDeadNode; }
};

bool Engine::FlattenTables(NodeTables& out, std::vector<VolState>& volumes_out) {
    const int32_t n = NodeCount();
    const auto count = static_cast<size_t>(n);
    FlattenWork work;
    work.map.assign(count, kNoNode);
    out = NodeTables{};
    out.nodes.reserve(count);
    out.details.reserve(count);
    out.names.reserve(count * 12);

    // Child lists: count every live node under its parent, then fill in ascending id order.
    work.parents.resize(count);
    work.child_starts.assign(count + 1, 0);
    for (int32_t id = 0; id < n; ++id) {
        const NodeRecord record = GetNode(id);
        const bool deleted =
            (record.flags & NodeFlags::Deleted) != 0 || (!deleted_ids.empty() && deleted_ids.count(id) != 0);
        work.parents[static_cast<size_t>(id)] = deleted ? kDeadNode : record.parent;
        if (!deleted && record.parent >= 0 && record.parent < n) {
            ++work.child_starts[static_cast<size_t>(record.parent) + 1];
        }
    }
    for (size_t i = 1; i <= count; ++i) work.child_starts[i] += work.child_starts[i - 1];
    work.children.resize(work.child_starts[count]);
    {
        std::vector<uint32_t> fill(work.child_starts.begin(), work.child_starts.end() - 1);
        for (int32_t id = 0; id < n; ++id) {
            const int32_t parent = work.parents[static_cast<size_t>(id)];
            if (parent >= 0 && parent < n) work.children[fill[static_cast<size_t>(parent)]++] = id;
        }
    }

    const std::array<wchar_t, 65536>& fold = CaseFoldTable();
    std::vector<NamedChild> siblings;
    for (size_t parent = 0; parent < count; ++parent) {
        const uint32_t begin = work.child_starts[parent];
        const uint32_t end = work.child_starts[parent + 1];
        if (end - begin < 2) continue;
        siblings.clear();
        for (uint32_t i = begin; i < end; ++i) siblings.push_back({GetNodeName(work.children[i]), work.children[i]});
        std::sort(siblings.begin(), siblings.end(),
                  [&fold](const NamedChild& a, const NamedChild& b) { return ChildBefore(a, b, fold); });
        for (uint32_t i = begin; i < end; ++i) work.children[i] = siblings[i - begin].id;
    }

    // The volumes' roots first, in volume order, then every other top node in id order. A live node
    // whose chain ends at a deleted folder is reached from no top node and stays out: as a top node
    // of its own it would have no path and, unless a folder, fail the base's hierarchy check.
    for (const VolState& volume : volumes) FlattenSubtree(volume.root_id, work, out);
    for (int32_t id = 0; id < n; ++id) {
        const int32_t parent = work.parents[static_cast<size_t>(id)];
        if (parent != kDeadNode && parent < 0) FlattenSubtree(id, work, out);
    }

    volumes_out = volumes;
    for (size_t v = 0; v < volumes_out.size(); ++v) {
        VolState& copy = volumes_out[v];
        const VolState& source = volumes[v];
        if (copy.root_id >= 0 && copy.root_id < n && work.map[static_cast<size_t>(copy.root_id)] >= 0) {
            const int32_t root = work.map[static_cast<size_t>(copy.root_id)];
            copy.root_id = root;
            copy.first_id = root;
            const uint32_t end = out.nodes[static_cast<size_t>(root)].subtree_end;
            copy.node_count = end > static_cast<uint32_t>(root) ? end - static_cast<uint32_t>(root) : 0;
        }
        std::vector<FrnPair> pairs;
        pairs.reserve(size_t{source.frn_sorted_count} + source.frn_appended.size() + source.frn_unsorted.size());
        const auto keep = [&](uint64_t file_reference, int32_t node) {
            if (node < 0 || node >= n) return;
            const int32_t mapped = work.map[static_cast<size_t>(node)];
            if (mapped >= 0) pairs.push_back({file_reference, mapped});
        };
        if (source.frn_sorted != nullptr) {
            for (uint32_t i = 0; i < source.frn_sorted_count; ++i) {
                keep(source.frn_sorted[i].file_reference, source.frn_sorted[i].node);
            }
        }
        for (const FrnPair& pair : source.frn_appended) keep(pair.file_reference, pair.node);
        for (const FrnPair& pair : source.frn_unsorted) keep(pair.file_reference, pair.node);
        std::sort(pairs.begin(), pairs.end(), [](const FrnPair& a, const FrnPair& b) {
            return a.file_reference != b.file_reference ? a.file_reference < b.file_reference : a.node < b.node;
        });
        pairs.erase(std::unique(pairs.begin(), pairs.end(),
                                [](const FrnPair& a, const FrnPair& b) {
                                    return a.file_reference == b.file_reference && a.node == b.node;
                                }),
                    pairs.end());
        copy.frn_unsorted = std::move(pairs);
        copy.frn_sorted = nullptr;
        copy.frn_sorted_count = 0;
        copy.frn_appended = std::vector<FrnPair>();
    }
    return true;
}

void Engine::FlattenSubtree(int32_t id, FlattenWork& work, NodeTables& out) const {
    const auto n = static_cast<int32_t>(work.map.size());
    // Appends one node under its emitted parent and returns its frame; the walk keeps its own
    // stack, so a deep folder chain costs heap, not thread stack.
    const auto emit = [&](int32_t old_id) {
        NodeRecord record = GetNode(old_id);
        const int32_t old_parent = record.parent;
        record.parent = old_parent < 0 || old_parent >= n ? kNoNode : work.map[static_cast<size_t>(old_parent)];
        const std::wstring_view name = GetNodeName(old_id);
        record.name_offset = static_cast<uint32_t>(out.names.size());
        record.name_length = static_cast<uint16_t>(name.size());
        record.reserved = 0;
        record.subtree_end = 0;
        out.names.insert(out.names.end(), name.begin(), name.end());
        const auto new_id = static_cast<int32_t>(out.nodes.size());
        work.map[static_cast<size_t>(old_id)] = new_id;
        out.nodes.push_back(record);
        out.details.push_back(GetNodeDetails(old_id));
        work.stack.push_back({new_id, work.child_starts[static_cast<size_t>(old_id)],
                              work.child_starts[static_cast<size_t>(old_id) + 1]});
    };

    if (id < 0 || id >= n || work.map[static_cast<size_t>(id)] >= 0 || !work.Live(id)) return;
    emit(id);
    while (!work.stack.empty()) {
        FlattenWork::Frame& top = work.stack.back();
        if (top.next == top.end) {
            out.nodes[static_cast<size_t>(top.new_id)].subtree_end = static_cast<uint32_t>(out.nodes.size());
            work.stack.pop_back();
            continue;
        }
        const int32_t child = work.children[top.next++];
        // A volume root below another node may have been emitted already as a root of its own.
        if (work.map[static_cast<size_t>(child)] < 0) emit(child);
    }
}

}  // namespace quorl::index
