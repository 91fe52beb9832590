#pragma once

// Byte counts and file times as the rows, the tray, the status line and the tooltips show them.
// They need no localized text, so every layer from the records to the renderer can share them.

#include <cstdint>
#include <string>

namespace quorl {

// Byte-size styles of FormatByteSize: compact ("1.5K") fits narrow columns, spaced ("1.5 KB")
// reads in sentences; any style but compact is spaced.
inline constexpr int32_t kByteSizeSpaced = 0;
inline constexpr int32_t kByteSizeCompact = 1;

// A byte count in the largest unit up to terabytes; empty for 0 when empty_for_zero is set.
std::wstring FormatByteSize(uint64_t bytes, bool empty_for_zero, int32_t style);

// A file time as local time "YYYY-MM-DD hh:mm"; the fallback for a zero time or one that cannot be
// converted.
std::wstring FormatLocalFileTime(uint64_t file_time, const std::wstring& fallback);

}  // namespace quorl
