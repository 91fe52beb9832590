// The forms of the hierarchy check over plain node tables, apart from the engine, so that they
// build wherever the tables' bytes are checked.

#include "index/engine/hierarchy_check.h"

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

}  // namespace quorl::index
