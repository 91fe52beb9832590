#pragma once

// The stage timing log: "quorl-index-timing.jsonl" in the process's index folder, one finished
// JSON line per snapshot of the engine's stage totals. It is kept to about 1 MiB: a line that would
// take it past that moves the old content to "quorl-index-timing.jsonl.1" first.

#include <cstdint>
#include <string_view>

namespace quorl::index {

inline constexpr wchar_t kTimingLogName[] = L"quorl-index-timing.jsonl";
inline constexpr wchar_t kTimingLogRotatedName[] = L"quorl-index-timing.jsonl.1";
inline constexpr uint64_t kTimingLogMaxBytes = 1048576;

// Appends the line (its LF included) to the log of the index folder (EnsureIndexDirectory).
// Appends of all threads are serialised by one lock of the process, so lines never interleave. A
// folder that cannot be determined, or a log that cannot be opened, rotated or written, drops the
// line without a report.
void AppendTimingLine(std::string_view line);

}  // namespace quorl::index
