#pragma once

// Wall-clock and processor time spent by the index engine in each of its stages, collected only
// while index diagnostics are on or the runtime event log runs, so that an ordinary run pays two
// flag tests per call and nothing else.

#include <cstdint>

#include "index/host/stage_totals.h"

namespace quorl::index {

// The clock pair at the start of one timed stage, both in microseconds: the performance counter
// and the calling thread's kernel plus user time.
struct StageClock {
    uint64_t wall_us = 0;
    uint64_t cpu_us = 0;
};

// Whether stage times are taken now: index diagnostics on, or the runtime event log running.
bool StageTimingActive();

// The clock pair now; {0, 0} unless stage timing is active.
StageClock BeginStageTiming();

// Adds one end of the stage to its slot when stage timing is active: a call, the wall and
// processor time since `start`, the changes, an error when `error` is not 0, and the reason (a
// static text) and the tag in every case. A start taken while timing was off holds no time to
// measure from and adds none.
void EndStageTiming(StageTotals& totals, StageId stage, const StageClock& start, uint64_t changes, int32_t error,
                    const char* reason, uint16_t tag);

}  // namespace quorl::index
