#pragma once

// The comparison key of a network path, by which two spellings of one share are told to be the same
// location.

#include <string>
#include <string_view>

namespace quorl {

// '/' becomes '\', a leading "\\?\UNC\" (any letter case) becomes "\\", and trailing backslashes go
// while the text is longer than three characters, so that "C:\" keeps its own.
std::wstring NormalizeNetworkPath(std::wstring_view path);

}  // namespace quorl
