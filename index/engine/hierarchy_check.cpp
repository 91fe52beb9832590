#include "index/engine/hierarchy_check.h"

#include "index/engine/engine.h"

namespace quorl::index {

bool ValidateHierarchy(const Engine& engine, HierarchyFault* fault) {
    return ValidateHierarchyWith(
        engine.NodeCount(), [&engine](int32_t id) { return engine.GetNode(id); },
        [&engine](int32_t id) { return engine.IsNodeDeleted(id); }, fault);
}

}  // namespace quorl::index
