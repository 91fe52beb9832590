#pragma once

// Snapshots of an engine's stage totals: one "index_stage_totals" runtime event per recorded
// stage and, while index diagnostics are on, one "filename_timing" JSON line in the timing log,
// at most once a minute unless forced.

#include <cstdint>

#include "index/engine/clocks.h"

namespace quorl::index {

struct StageTotals;

inline constexpr uint64_t kStageTotalsIntervalMs = 60000;

// Whether an unforced snapshot at the tick `now` would be written: none was written yet, or the
// last one is at least kStageTotalsIntervalMs old.
bool StageTotalsDue(const StageTotals& totals, uint64_t now);

// Writes one snapshot while index diagnostics are on or the runtime event log runs; unless `force`
// is set, only when StageTotalsDue. The tick count comes from `clocks`, and a written snapshot
// keeps it as the totals' last_write_tick. Nothing is reported to the caller: a line that cannot
// be built or written is lost.
void WriteStageTotals(StageTotals& totals, bool force, const Clocks& clocks = SystemClocks());

}  // namespace quorl::index
