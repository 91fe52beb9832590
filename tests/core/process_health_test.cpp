/*
 * Checks the event that SampleProcessHealth builds from the running process's CPU, memory and
 * handle figures. A HealthSampleState carries the previous tick and CPU total from one call to the
 * next, so the samples of a test must be taken in order on the same state. The first test compares
 * the differences reported in the events with the changes seen in that state, and spins between
 * two samples so that CPU time has moved.
 */
#include "core/runtime_log.h"

#include "tests/support/wine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quorl::diag::HealthSampleState;
using quorl::diag::RuntimeEvent;

// Keeps the order of the fields, so comparing the result also pins the order in which they are
// reported.
std::vector<std::string> KeysOf(const RuntimeEvent& event) {
    std::vector<std::string> keys;
    for (uint64_t i = 0; i < event.field_count; ++i) keys.push_back(event.fields[i].key);
    return keys;
}

// Returns the first match. A missing key records a failure as well as returning 0, so a check that
// expects 0 cannot pass because the field is absent.
uint64_t ValueOf(const RuntimeEvent& event, const std::string& key) {
    for (uint64_t i = 0; i < event.field_count; ++i) {
        if (key == event.fields[i].key) return event.fields[i].value;
    }
    ADD_FAILURE() << "no field " << key;
    return 0;
}

uint64_t ProcessCpu100ns() {
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    // The high half is widened to 64 bits before the shift; shifting a 32-bit value by 32 would be
    // undefined.
    const auto ticks = [](const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
    return ticks(kernel) + ticks(user);
}

// Spins for at least 40 ticks and until the system has charged the process more CPU time: on a
// loaded machine a short spin can pass without the scheduler giving it a time slice. The wall-clock
// bound only keeps a broken clock from hanging the test.
void BurnCpu() {
    // Being volatile keeps the compiler from removing the loop's work.
    volatile uint64_t sink = 0;
    const uint64_t start = GetTickCount64();
    const uint64_t cpu_before = ProcessCpu100ns();
    while (GetTickCount64() - start < 40 || (ProcessCpu100ns() == cpu_before && GetTickCount64() - start < 20000)) {
        sink = sink + 1;
    }
}

TEST(ProcessHealth, FirstSampleHasNoCpuDifferenceAndLaterOnesDo) {
    HealthSampleState state;
    const uint64_t t0 = GetTickCount64();
    // Only the tick is set, so the first sample has a start for its interval but no earlier CPU
    // total to subtract.
    state.previous_tick = t0;
    const RuntimeEvent first = quorl::diag::SampleProcessHealth(state, 3, 4);
    // The call leaves its own tick in the state, which lets the interval be checked exactly
    // instead of within a tolerance.
    const uint64_t t1 = state.previous_tick;

    EXPECT_STREQ(first.name, "process_health");
    EXPECT_EQ(first.severity, 0u);
    EXPECT_EQ(first.thread_id, GetCurrentThreadId());
    const std::vector<std::string> expected_keys = {
        "interval_ms", "cpu_us", "cpu_total_us", "logical_processors",
        "working_set_bytes", "private_bytes", "handles", "dropped_events",
        "write_errors", "cpu_sample_valid", "memory_sample_valid", "handles_sample_valid"};
    EXPECT_EQ(KeysOf(first), expected_keys);
    EXPECT_EQ(ValueOf(first, "cpu_sample_valid"), 0u);
    EXPECT_EQ(ValueOf(first, "cpu_us"), 0u);
    EXPECT_EQ(ValueOf(first, "dropped_events"), 3u);
    EXPECT_EQ(ValueOf(first, "write_errors"), 4u);
    EXPECT_EQ(ValueOf(first, "memory_sample_valid"), 1u);
    EXPECT_EQ(ValueOf(first, "handles_sample_valid"), 1u);
    EXPECT_GT(ValueOf(first, "working_set_bytes"), 0u);
    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    EXPECT_EQ(ValueOf(first, "logical_processors"), system.dwNumberOfProcessors);
    EXPECT_TRUE(state.previous_cpu_valid);
    EXPECT_EQ(state.previous_cpu_total_us, ValueOf(first, "cpu_total_us"));

    EXPECT_EQ(ValueOf(first, "interval_ms"), t1 - t0);

    BurnCpu();
    const RuntimeEvent second = quorl::diag::SampleProcessHealth(state, 0, 0);
    const uint64_t t2 = state.previous_tick;
    EXPECT_EQ(ValueOf(second, "interval_ms"), t2 - t1);
    EXPECT_GE(ValueOf(second, "interval_ms"), 40u) << "the spin lasted 40 ticks";
    EXPECT_EQ(ValueOf(second, "cpu_sample_valid"), 1u);
    const uint64_t total_first = ValueOf(first, "cpu_total_us");
    const uint64_t total_second = ValueOf(second, "cpu_total_us");
    // Stops here if the total went backwards, because the unsigned subtraction below would wrap.
    ASSERT_GE(total_second, total_first);
    EXPECT_EQ(ValueOf(second, "cpu_us"), total_second - total_first);
    EXPECT_GT(total_second, total_first) << "40 ms of spinning must show as CPU time";
}

TEST(ProcessHealth, ReportsPrivateBytesAndHandles) {
    QUORL_SKIP_UNDER_WINE("Wine reports 0 private bytes and 0 handles; Windows reports the real, non-zero counts");
    HealthSampleState state;
    const RuntimeEvent sample = quorl::diag::SampleProcessHealth(state, 0, 0);
    EXPECT_GT(ValueOf(sample, "private_bytes"), 0u);
    EXPECT_GT(ValueOf(sample, "handles"), 0u);
}

}  // namespace
