#include "index/engine/hierarchy_check.h"

#include <vector>

#include "index/engine/engine.h"

namespace quorl::index {

bool ValidateHierarchy(const Engine& engine, HierarchyFault* fault) {
    // The check reads each node's record and deleted state several times. When some nodes have an
    // override or a deleted id, one mark per node tells those, which need the engine's reads with
    // their hash lookups, from the others, which are read from their table directly. Without any,
    // the engine's reads take no lookup and need no marks.
    constexpr uint8_t kOverridden = 0x01;
    constexpr uint8_t kListedDeleted = 0x02;
    const int32_t count = engine.NodeCount();
    const int32_t base_count = count - engine.overlay.Count();
    std::vector<uint8_t> marks;
    if (!engine.overrides.empty() || !engine.deleted_ids.empty()) {
        marks.assign(static_cast<size_t>(count), 0);
        for (const auto& entry : engine.overrides) {
            if (entry.first >= 0 && entry.first < count) marks[static_cast<size_t>(entry.first)] |= kOverridden;
        }
        for (const int32_t id : engine.deleted_ids) {
            if (id >= 0 && id < count) marks[static_cast<size_t>(id)] |= kListedDeleted;
        }
    }
    const auto marked = [&](int32_t id, uint8_t mark) {
        if (id < 0 || id >= count) return true;
        return !marks.empty() && (marks[static_cast<size_t>(id)] & mark) != 0;
    };
    const auto record = [&](int32_t id) {
        if (marked(id, kOverridden)) return engine.GetNode(id);
        return id < base_count ? engine.base.nodes[id] : engine.overlay.nodes[static_cast<size_t>(id - base_count)];
    };
    const auto deleted = [&](int32_t id) {
        if (marked(id, kListedDeleted)) return engine.IsNodeDeleted(id);
        return (record(id).flags & NodeFlags::Deleted) != 0;
    };
    return ValidateHierarchyWith(count, record, deleted, fault);
}

}  // namespace quorl::index
