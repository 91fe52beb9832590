#include "index/engine/hierarchy_check.h"

#include "index/engine/engine.h"

namespace quorl::index {

bool ValidateHierarchy(const NodeTables& tables, HierarchyFault* fault) {
    const NodeRecord* nodes = tables.nodes.data();
    return ValidateHierarchy(static_cast<int64_t>(tables.nodes.size()), nodes, fault);
}

bool ValidateHierarchy(int64_t count, const NodeRecord* nodes, HierarchyFault* fault) {
    return ValidateHierarchyWith(
        count, [nodes](int32_t id) -> const NodeRecord& { return nodes[id]; },
        [nodes](int32_t id) { return (nodes[id].flags & NodeFlags::Deleted) != 0; }, fault);
}

bool ValidateHierarchy(const Engine& engine, HierarchyFault* fault) {
    return ValidateHierarchyWith(
        engine.NodeCount(), [&engine](int32_t id) { return engine.GetNode(id); },
        [&engine](int32_t id) { return engine.IsNodeDeleted(id); }, fault);
}

}  // namespace quorl::index
