#pragma once

// Path rules of dragged and dropped items: comparison forms, containment, program start arguments
// and the kinds of file a drop treats specially.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::ui {

// The longest command line Windows starts a program with, in characters.
inline constexpr size_t kMaxCommandLineChars = 32767;

// The comparison form of a path: long-path prefixes removed, '/' made '\', trailing '\' removed
// while longer than three characters (so "C:\" stays).
std::wstring NormalizeDropPath(std::wstring_view path);

// Whether the path is one of the paths or lies inside one of them, ignoring case.
bool PathListContains(const std::vector<std::wstring>& paths, std::wstring_view path);
// The same over paths already in comparison form, for a list asked about many times.
bool PathListContainsNormalized(const std::vector<std::wstring>& normalized, std::wstring_view path);

// The paths as one argument text for a program start: long-path prefixes removed, empty paths
// skipped, every path in double quotes (so that no character of a name, such as '&' handed to a
// batch file, is read as syntax), a trailing '\' doubled before the closing quote, joined by spaces.
// The caller compares the length with kMaxCommandLineChars before it starts anything.
std::wstring JoinPathsAsArguments(const std::vector<std::wstring>& paths);

// ".exe", ".com", ".bat" or ".cmd" after the file name's last dot, ignoring case.
bool IsExecutablePath(std::wstring_view path);
// At least four characters ending in ".lnk", ignoring case.
bool IsShortcutPath(std::wstring_view path);
// The first non-empty path that is an existing folder, or an empty text.
std::wstring FirstFolderPath(const std::vector<std::wstring>& paths);

}  // namespace quorl::ui
