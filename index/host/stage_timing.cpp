#include "index/host/stage_timing.h"

#include <windows.h>

#include "core/runtime_log.h"
#include "index/host/index_diagnostics.h"

namespace quorl::index {

namespace {

uint64_t WallMicroseconds() {
    static const int64_t frequency = [] {
        LARGE_INTEGER value{};
        QueryPerformanceFrequency(&value);
        return static_cast<int64_t>(value.QuadPart);
    }();
    if (frequency <= 0) return 0;
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const int64_t ticks = counter.QuadPart;
    // Split so that the multiplication cannot overflow on a long-running machine.
    return static_cast<uint64_t>(ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency);
}

uint64_t ThreadCpuMicroseconds() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    const auto value = [](const FILETIME& time) {
        return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return (value(kernel) + value(user)) / 10;
}

uint64_t Elapsed(uint64_t start, uint64_t now) { return now >= start ? now - start : 0; }

}  // namespace

bool StageTimingActive() { return IndexDiagnosticsEnabled() || diag::RuntimeLogRunning(); }

StageClock BeginStageTiming() {
    if (!StageTimingActive()) return {};
    return {WallMicroseconds(), ThreadCpuMicroseconds()};
}

void EndStageTiming(StageTotals& totals, StageId stage, const StageClock& start, uint64_t changes, int32_t error,
                    const char* reason, uint16_t tag) {
    const auto index = static_cast<size_t>(stage);
    if (index >= kStageCount || !StageTimingActive()) return;
    StageSlot& slot = totals.stages[index];
    slot.calls += 1;
    // A start of {0, 0} was taken while timing was off (the runtime log started since): measured
    // from it, the stage would be charged with the machine's whole uptime.
    if (start.wall_us != 0) {
        slot.wall_us += Elapsed(start.wall_us, WallMicroseconds());
        slot.cpu_us += Elapsed(start.cpu_us, ThreadCpuMicroseconds());
    }
    slot.changes += changes;
    if (error != 0) {
        slot.errors += 1;
        slot.last_error = error;
    }
    slot.reason = reason;
    slot.tag = tag;
}

}  // namespace quorl::index
