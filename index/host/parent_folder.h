#pragma once

// The folder that holds a path, as the index host checks a change record's visibility.

#include <string>
#include <string_view>

namespace quorl::index {

// The text before the last backslash ('/' does not separate); a drive such as "C:" gets its root
// backslash back; a path without a backslash is returned as it is.
std::wstring ParentFolderOf(std::wstring_view path);

}  // namespace quorl::index
