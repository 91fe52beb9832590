#include "index/host/stage_timing.h"

#include <windows.h>

#include "core/runtime_log.h"
#include "index/host/index_diagnostics.h"

namespace quorl::index {

namespace {

uint64_t WallMicroseconds() {
    static const uint64_t frequency = [] {
        LARGE_INTEGER value{};
        QueryPerformanceFrequency(&value);
        return value.QuadPart > 0 ? static_cast<uint64_t>(value.QuadPart) : 1u;
    }();
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const uint64_t ticks = static_cast<uint64_t>(counter.QuadPart);
    // Split so that the multiplication cannot overflow on a long-running machine.
    return ticks / frequency * 1000000u + ticks % frequency * 1000000u / frequency;
}

uint64_t ThreadCpuMicroseconds() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    const auto value = [](const FILETIME& time) {
        return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return (value(kernel) + value(user)) / 10;
}

}  // namespace

const char* StageSlotName(StageSlot slot) {
    static constexpr const char* kNames[kStageSlotCount] = {"wait",        "topology", "journal",
                                                            "notify",      "delta_flush", "merge",
                                                            "rebuild",     "recovery", "name_pool_compact"};
    const auto index = static_cast<size_t>(slot);
    return index < kStageSlotCount ? kNames[index] : "";
}

bool StageTimingActive() { return IndexDiagnosticsEnabled() || diag::RuntimeLogRunning(); }

StageStart BeginStageTiming() {
    if (!StageTimingActive()) return {};
    return {WallMicroseconds(), ThreadCpuMicroseconds()};
}

void EndStageTiming(StageMetrics& metrics, StageSlot slot, const StageStart& start, uint64_t changes, uint32_t error,
                    const char* label, uint16_t tag) {
    const auto index = static_cast<size_t>(slot);
    // A start taken while timing was off holds no time to measure from.
    if (index >= kStageSlotCount || !StageTimingActive() || start.wall_us == 0) return;
    StageTotals& totals = metrics.slots[index];
    const uint64_t wall = WallMicroseconds();
    const uint64_t cpu = ThreadCpuMicroseconds();
    totals.calls += 1;
    totals.wall_us += wall >= start.wall_us ? wall - start.wall_us : 0;
    totals.cpu_us += cpu >= start.cpu_us ? cpu - start.cpu_us : 0;
    totals.changes += changes;
    if (error != 0) {
        totals.errors += 1;
        totals.last_error = error;
    }
    totals.label = label != nullptr ? label : "";
    totals.tag = tag;
}

}  // namespace quorl::index
