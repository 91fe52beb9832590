// The periodic health sample of the process: CPU time, memory and handles.

#include "core/runtime_log.h"

#include <psapi.h>

namespace quorl::diag {

// Each difference is taken against the state the previous call left behind, so one state belongs
// to one series of samples. A reading that fails is reported as 0 with its valid flag at 0, which
// tells it from a real zero.
RuntimeEvent SampleProcessHealth(HealthSampleState& state, uint64_t dropped_events, uint64_t write_errors) {
    const HANDLE process = GetCurrentProcess();
    const uint64_t tick = GetTickCount64();

    FILETIME creation{}, exit{}, kernel{}, user{};
    const bool cpu_ok = GetProcessTimes(process, &creation, &exit, &kernel, &user) != FALSE;
    uint64_t cpu_total_us = 0;
    if (cpu_ok) {
        const uint64_t kernel_100ns = (static_cast<uint64_t>(kernel.dwHighDateTime) << 32) | kernel.dwLowDateTime;
        const uint64_t user_100ns = (static_cast<uint64_t>(user.dwHighDateTime) << 32) | user.dwLowDateTime;
        // Process times count units of 100 ns: 3,000,000 of kernel time plus 2,000,000 of user
        // time give 500,000 us. Time on all processors is added up, so on four of them 1,000 ms
        // can hold up to 4,000,000 us.
        cpu_total_us = (kernel_100ns + user_100ns) / 10;
    }
    // A difference needs two good readings in a row, so a failed one invalidates this sample and
    // the next.
    const bool cpu_valid = state.previous_cpu_valid && cpu_ok;
    // A total that went backwards (which should not happen) gives no usable difference.
    const uint64_t cpu_us =
        cpu_valid && cpu_total_us >= state.previous_cpu_total_us ? cpu_total_us - state.previous_cpu_total_us : 0;

    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);

    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    const bool memory_ok =
        K32GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory) != FALSE;

    DWORD handles = 0;
    const bool handles_ok = GetProcessHandleCount(process, &handles) != FALSE;

    const EventField fields[] = {
        {"interval_ms", tick - state.previous_tick},
        {"cpu_us", cpu_us},
        {"cpu_total_us", cpu_total_us},
        {"logical_processors", system.dwNumberOfProcessors},
        {"working_set_bytes", memory_ok ? memory.WorkingSetSize : 0},
        {"private_bytes", memory_ok ? memory.PrivateUsage : 0},
        {"handles", handles_ok ? handles : 0},
        {"dropped_events", dropped_events},
        {"write_errors", write_errors},
        {"cpu_sample_valid", cpu_valid ? 1u : 0u},
        {"memory_sample_valid", memory_ok ? 1u : 0u},
        {"handles_sample_valid", handles_ok ? 1u : 0u},
    };
    RuntimeEvent event;
    BuildRuntimeEvent("process_health", std::begin(fields), std::end(fields), 0, event);
    // The record's tick is the one the interval was measured with.
    event.tick_ms = tick;

    // Stored even when the CPU reading failed: the tick keeps the next interval right, and the
    // flag keeps the zero total from being used as a base.
    state.previous_tick = tick;
    state.previous_cpu_total_us = cpu_total_us;
    state.previous_cpu_valid = cpu_ok;
    return event;
}

}  // namespace quorl::diag
