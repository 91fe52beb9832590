/*
 * Records the process's memory figures for one measuring point, keeping both the latest values and
 * the peaks.
 */
#include "index/engine/process_memory.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>

#include "index/host/index_diagnostics.h"

namespace quorl::index {

void SampleProcessMemory(MemoryTotals& memory, MemoryPoint point) {
    const auto index = static_cast<size_t>(point);
    // The bound is checked before the point is used as an array index.
    if (!IndexDiagnosticsEnabled() || index >= kMemoryPointCount) return;
    MemorySample& sample = memory.points[index];
    // Counted before the query, so calls includes the failures.
    sample.calls += 1;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    // The size tells the call that it got the extended struct, which is the one with PrivateUsage.
    counters.cb = sizeof(counters);
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                 sizeof(counters))) {
        sample.failures += 1;
        return;
    }
    sample.tick = GetTickCount64();
    sample.working_set_bytes = counters.WorkingSetSize;
    sample.private_commit_bytes = counters.PrivateUsage;
    sample.max_working_set_bytes = std::max(sample.max_working_set_bytes, sample.working_set_bytes);
    sample.max_private_commit_bytes = std::max(sample.max_private_commit_bytes, sample.private_commit_bytes);
}

}  // namespace quorl::index
