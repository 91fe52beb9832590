/*
 * Rebuilds the overlay's name pool without the text that no node or override refers to any more.
 * CompactOverlayNames decides when the work is worth doing and records the outcome, while
 * CompactNamePool checks every range, copies the live names in order and redirects the offsets.
 * The pool, the nodes and the overrides change together, so nothing else may use them meanwhile.
 */
#include <windows.h>

#include "index/engine/engine.h"
#include "index/host/index_diagnostics.h"
#include "index/host/stage_timing.h"

namespace quorl::index {

namespace {

bool RangeInPool(uint32_t offset, uint16_t length, size_t pool_units) noexcept {
    // Subtracting after the first test avoids a sum that could wrap. In a pool of 100 units,
    // offset 98 with length 2 fits and length 3 does not.
    return offset <= pool_units && length <= pool_units - offset;
}

}  // namespace

uint32_t CompactNamePool(std::vector<wchar_t>& names, std::vector<NodeRecord>& nodes,
                         std::unordered_map<int32_t, NodeOverride>& overrides) {
    uint64_t total = 0;
    for (const NodeRecord& node : nodes) {
        if (!RangeInPool(node.name_offset, node.name_length, names.size())) return ERROR_INVALID_DATA;
        total += node.name_length;
    }
    for (const auto& [id, change] : overrides) {
        if (!change.has_name) continue;
        if (!RangeInPool(change.name_offset, change.name_length, names.size())) return ERROR_INVALID_DATA;
        total += change.name_length;
    }
    // Offsets are 32 bits wide, so a larger pool could not be addressed.
    if (total > 0xFFFFFFFFull) return ERROR_ARITHMETIC_OVERFLOW;
    // Live text can exceed the pool only when ranges overlap; copying each one separately would
    // then make the pool grow.
    if (total > names.size()) return ERROR_INVALID_DATA;

    // Every check has passed and the new pool exists before any offset is rewritten, so a failure
    // above leaves the store as it was.
    std::vector<wchar_t> compact;
    compact.reserve(static_cast<size_t>(total));
    for (NodeRecord& node : nodes) {
        // The offset is the end of the new pool before the copy, while the source range is still
        // read through the old offset, so the node is updated last.
        const auto offset = static_cast<uint32_t>(compact.size());
        compact.insert(compact.end(), names.begin() + node.name_offset,
                       names.begin() + node.name_offset + node.name_length);
        node.name_offset = offset;
    }
    for (auto& [id, change] : overrides) {
        if (!change.has_name) continue;
        const auto offset = static_cast<uint32_t>(compact.size());
        compact.insert(compact.end(), names.begin() + change.name_offset,
                       names.begin() + change.name_offset + change.name_length);
        change.name_offset = offset;
    }
    names = std::move(compact);
    return 0;
}

bool Engine::CompactOverlayNames(uint64_t now) {
    // Runs once the interval has passed and the waste reaches both the fixed minimum and a quarter
    // of the pool, rounded up: a pool of 10 units needs 3 wasted ones.
    if (now < next_name_compaction || name_waste < kNameWasteCompactionUnits ||
        name_waste < (overlay.names.size() + 3) / 4) {
        return false;
    }
    const bool diagnostics = IndexDiagnosticsEnabled();
    const StageClock start = diagnostics ? BeginStageTiming() : StageClock{};
    const uint64_t waste = name_waste;
    const uint64_t units_before = overlay.names.size();
    const uint64_t bytes_before = overlay.names.capacity() * sizeof(wchar_t);

    const uint32_t error = CompactNamePool(overlay.names, overlay.nodes, overrides);
    if (error == 0) name_waste = 0;
    // Set after a failure too, so a pool that fails its checks is not scanned again on every call.
    // The caller's now must come from the same tick clock.
    next_name_compaction = GetTickCount64() + kNameCompactionIntervalMs;

    if (diagnostics) {
        NamePoolTotals& stats = stage_metrics.maintenance.name_pool;
        stats.attempts += 1;
        (error == 0 ? stats.successes : stats.failures) += 1;
        stats.tick = now;
        stats.waste_chars = waste;
        stats.before_chars = units_before;
        stats.before_capacity_bytes = bytes_before;
        stats.after_chars = overlay.names.size();
        stats.after_capacity_bytes = overlay.names.capacity() * sizeof(wchar_t);
        const uint64_t reclaimed = error == 0 ? units_before - overlay.names.size() : 0;
        stats.reclaimed_chars += reclaimed;
        EndStageTiming(stage_metrics, StageId::NamePoolCompact, start, reclaimed, error, "overlay_name_waste", 0);
    }
    return error == 0;
}

}  // namespace quorl::index
