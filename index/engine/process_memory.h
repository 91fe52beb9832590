#pragma once

// Samples of this process's working set and private commit at the engine's memory points, taken
// only while index diagnostics are on.

#include "index/host/stage_totals.h"

namespace quorl::index {

// Takes one sample into the point: one more call, and the working set and private commit with the
// tick count, raising the largest figures seen; a failed query counts as a failure and keeps the
// last figures. Nothing while index diagnostics are off.
void SampleProcessMemory(MemoryTotals& memory, MemoryPoint point);

}  // namespace quorl::index
