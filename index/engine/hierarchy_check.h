#pragma once

// The check every node table passes before it is written, after it is mapped and after the delta
// logs are replayed onto a base: parents exist, are folders and are not deleted, top nodes are
// folders, and no parent chain runs in a cycle. A table that fails it would make path building and
// subtree walks loop or read outside the table.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "index/engine/node_records.h"

namespace quorl::index {

class Engine;

namespace HierarchyReason {
inline constexpr uint8_t None = 0;
inline constexpr uint8_t NegativeCount = 1;
inline constexpr uint8_t ParentOutOfRange = 2;
inline constexpr uint8_t OwnParent = 3;
inline constexpr uint8_t TopNotDirectory = 4;
inline constexpr uint8_t ParentNotDirectory = 5;
inline constexpr uint8_t ParentDeleted = 6;
inline constexpr uint8_t Cycle = 7;
}  // namespace HierarchyReason

struct HierarchyFault {
    uint8_t reason = HierarchyReason::None;
    int32_t node = kNoNode;
    int32_t parent = kNoNode;
};

// The rule over any node source: `record(id)` gives a node's parent and flags, `deleted(id)` says
// whether the node counts as deleted. Stops at the first fault, which `fault` receives when given.
template <typename RecordOf, typename IsDeleted>
bool ValidateHierarchyWith(int64_t count, RecordOf record, IsDeleted deleted, HierarchyFault* fault) {
    const auto fail = [fault](uint8_t reason, int32_t node, int32_t parent) {
        if (fault != nullptr) *fault = {reason, node, parent};
        return false;
    };
    if (count < 0) return fail(HierarchyReason::NegativeCount, kNoNode, kNoNode);
    const auto n = static_cast<int32_t>(count);
    for (int32_t id = 0; id < n; ++id) {
        if (deleted(id)) continue;
        const int32_t parent = record(id).parent;
        if (parent < kNoNode || parent >= n) return fail(HierarchyReason::ParentOutOfRange, id, parent);
        if (parent == id) return fail(HierarchyReason::OwnParent, id, parent);
        if (parent == kNoNode) {
            if ((record(id).flags & NodeFlags::Directory) == 0) return fail(HierarchyReason::TopNotDirectory, id, parent);
            continue;
        }
        if ((record(parent).flags & NodeFlags::Directory) == 0) {
            return fail(HierarchyReason::ParentNotDirectory, id, parent);
        }
        if (deleted(parent)) return fail(HierarchyReason::ParentDeleted, id, parent);
    }

    // 0 unvisited, 1 on the chain being followed, 2 known to end at a top node.
    std::vector<uint8_t> state(static_cast<size_t>(n), 0);
    for (int32_t start = 0; start < n; ++start) {
        if (state[static_cast<size_t>(start)] != 0 || deleted(start)) continue;
        int32_t id = start;
        while (id >= 0 && state[static_cast<size_t>(id)] == 0) {
            state[static_cast<size_t>(id)] = 1;
            id = record(id).parent;
        }
        if (id >= 0 && state[static_cast<size_t>(id)] == 1) return fail(HierarchyReason::Cycle, id, record(id).parent);
        for (id = start; id >= 0 && state[static_cast<size_t>(id)] == 1; id = record(id).parent) {
            state[static_cast<size_t>(id)] = 2;
        }
    }
    return true;
}

// The writer's form: the tables about to be written.
bool ValidateHierarchy(const NodeTables& tables, HierarchyFault* fault);
// The reader's form: a mapped node table.
bool ValidateHierarchy(int64_t count, const NodeRecord* nodes, HierarchyFault* fault);
// The replay's form: the engine's base with its overlay and overrides, where a node in
// `deleted_ids` counts as deleted too. The caller holds index_lock.
bool ValidateHierarchy(const Engine& engine, HierarchyFault* fault);

}  // namespace quorl::index
