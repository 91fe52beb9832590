#pragma once

// The name a main window goes by where several windows are told apart (its caption, the identity
// chip, the window lists): the user's name for it, else a name made from what its tabs show.

#include <string>
#include <vector>

namespace quorl {

class AppState;

// The window's custom name; else the display name of the folder that its panes' locations have in
// common (AutoWindowName); else the title of its active layout tab; else "Quorl".
std::wstring WindowDisplayName(const AppState& state);

// The folder that names a set of locations: their common folder when it is not a drive or share
// root (or every path is that root), else the deepest folder below a root that holds at least two
// of them; empty when there is none. "quorl:" and "::" locations are left out.
std::wstring AutoWindowName(const std::vector<std::wstring>& paths);

bool IsRootPath(const std::wstring& path);
// Whether the path is the folder or lies inside it, comparing letters without case.
bool IsPathWithin(const std::wstring& path, const std::wstring& folder);
// The folder above the path; empty for a root.
std::wstring ParentFolderPath(const std::wstring& path);

}  // namespace quorl
