#pragma once

// Path rules of dragged and dropped items: comparison forms, containment, program start arguments
// and the kinds of file a drop treats specially.

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/path_text.h"

namespace quorl::ui {

// The longest command line Windows starts a program with, in characters.
inline constexpr size_t kMaxCommandLineChars = 32767;

// The effect of a drop: Ctrl gives copy (link with Shift too), Shift alone move; otherwise the source's
// preference when it is exactly copy or exactly move, else move within one volume and copy across
// volumes (VolumeRootOf, long-path prefixes removed, letter case ignored). An effect that `allowed` lacks falls back to copy, then
// move, then link, then none.
DWORD ChooseDropEffect(DWORD key_state, const std::wstring& first_path, const std::wstring& destination, DWORD allowed,
                       DWORD preferred);

// The comparison form of a path (common/path_text.h): one rule for the window's drop code and the
// staging of dropped items.
using quorl::NormalizeDropPath;

// Whether the path is one of the paths or lies inside one of them, ignoring case.
bool PathListContains(const std::vector<std::wstring>& paths, std::wstring_view path);
// The same over paths already in comparison form, for a list asked about many times.
bool PathListContainsNormalized(const std::vector<std::wstring>& normalized, std::wstring_view path);

// The paths as one argument text for a program start: each in the form ShellPathForm gives (long-path
// prefixes removed unless a name ends in a dot or a space), empty paths skipped, every path in
// double quotes by QuoteCommandLineArgument (so that no character of a name, such as '&' handed to a
// batch file, is read as syntax, and backslashes before a quote are doubled), joined by spaces.
// The caller compares the length with kMaxCommandLineChars before it starts anything. For Windows
// Terminal (`for_terminal`) every ';' is written "\;": the terminal reads a plain one as the start of
// its next command.
std::wstring JoinPathsAsArguments(const std::vector<std::wstring>& paths, bool for_terminal = false);

// ".bat" or ".cmd" at the end of the file name, ignoring case: a file that cmd runs.
bool IsBatchFilePath(std::wstring_view path);

// The first of the paths that a program would not get as the one argument it is: one holding '"',
// which would end its quoting and split the name, or a control character; for a batch file
// (`batch_target`) also '%' or '!', which cmd expands even between quotes. Empty when every path goes
// through unchanged.
std::wstring FirstPathRefusedAsArgument(const std::vector<std::wstring>& paths, bool batch_target);

// ".exe", ".com", ".bat" or ".cmd" after the file name's last dot, ignoring case.
bool IsExecutablePath(std::wstring_view path);
// At least four characters ending in ".lnk", ignoring case.
bool IsShortcutPath(std::wstring_view path);
// The first non-empty path that is an existing folder, or an empty text.
std::wstring FirstFolderPath(const std::vector<std::wstring>& paths);

}  // namespace quorl::ui
