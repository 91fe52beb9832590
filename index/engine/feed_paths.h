#pragma once

// The comparison form of paths in the change feed, folder totals and path states, and the test
// that keeps the change feed's own files out of the index.

#include <string>
#include <string_view>

namespace quorl::index {

// '/' becomes '\', every unit is lower-cased, a long-path prefix is removed ("\\?\unc\" becomes
// "\\") and trailing backslashes go while more than three units remain, so c:\ stays as it is.
std::wstring NormalizeFeedPath(std::wstring_view path);

// Whether the path's last component is a change-feed file: at least 12 units, "changes-" at the
// start (any case), and the first ".bin" from unit 8 on ending the name or followed only by ".tmp"
// (any case).
bool IsChangeFeedFile(std::wstring_view path);

}  // namespace quorl::index
