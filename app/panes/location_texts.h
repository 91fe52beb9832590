#pragma once

// Texts that the panes, the tab strip, the sidebar and the status line share: byte counts, paths
// made plain for display, the name of a location and the summary of a pane's selection, and the
// comparisons of paths behind them. None keeps state.

#include <cstdint>
#include <string>
#include <string_view>

// The table formatter, which these texts and their callers fill the tables' formats with.
#include "common/fill_text.h"

namespace quorl::app {
struct Tab;
}

namespace quorl {

// Byte-size styles of FormatByteSize: compact ("1.5K") fits narrow columns, spaced ("1.5 KB")
// reads in sentences; any style but compact is spaced.
inline constexpr int32_t kByteSizeSpaced = 0;
inline constexpr int32_t kByteSizeCompact = 1;

// A byte count in the largest unit up to terabytes; empty for 0 when empty_for_zero is set.
std::wstring FormatByteSize(uint64_t bytes, bool empty_for_zero, int32_t style);

// The text with every device prefix of a path made plain: "\\?\UNC\srv\x" becomes "\\srv\x", and
// "\\?\" or "\??\" before a drive letter is dropped; a volume-GUID path keeps its prefix. Works on
// whole messages that hold several paths.
std::wstring PlainPathsInText(std::wstring_view text);

// A file time as local time "YYYY-MM-DD hh:mm"; the fallback for a zero time or one that cannot be
// converted.
std::wstring FormatLocalFileTime(uint64_t file_time, const std::wstring& fallback);

// Whether the path names only a network server ("\\server" or "\\?\UNC\server", trailing
// separators ignored) without a share.
bool IsUncServerPath(std::wstring_view path);

// The name of a location as a title shows it: "This PC" for the empty path, the name of a program
// location, else the last component (a drive root gives "C:", a share gives its name).
std::wstring LocationDisplayName(const std::wstring& path);

// The selection part of a pane's status line.
std::wstring SelectionSummaryText(const app::Tab& pane);

// The form in which network paths are compared: forward slashes made back slashes, the extended
// network prefix made plain and trailing separators dropped.
std::wstring ComparablePath(std::wstring path);

// Whether two paths name the same location, ignoring letter case.
bool SamePath(const std::wstring& a, const std::wstring& b);

}  // namespace quorl

namespace quorl::app {

// The name of the child folder of new_path on the way down to old_path ("b" for "C:\a\b\c" below
// "C:\a"); empty when old_path does not lie below new_path or either is a program location. Going
// up puts the caret on the folder the user came from.
std::wstring ChildNameOnPath(const std::wstring& old_path, const std::wstring& new_path);

}  // namespace quorl::app
