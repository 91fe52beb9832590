#pragma once

// Whether a copy or move needs the elevated helper: the user's own rights do not let it add the
// items to the destination, or (for a move) remove them from where they are.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace quorl::ops {

// Opens the path with the rights (every sharing mode, existing only, backup semantics) and closes
// it again: 0 when that worked, else the error.
DWORD OpenWithAccess(const std::wstring& path, DWORD access);
using AccessProbe = std::function<DWORD(const std::wstring& path, DWORD access)>;

bool RequiresElevation(const std::vector<std::wstring>& sources, const std::wstring& destination, bool is_move,
                       const std::wstring& explicit_name);

// Opens the path with the rights; a path that does not exist yet is judged by its nearest existing
// folder, asked for "add subfolder". True only for access denied or privilege not held.
bool DestinationAccessDenied(const std::wstring& path, DWORD access);

// The same decisions with another way to open (a test's, where the user's rights cannot be taken
// away: an administrator opens everything).
bool RequiresElevation(const std::vector<std::wstring>& sources, const std::wstring& destination, bool is_move,
                       const std::wstring& explicit_name, const AccessProbe& probe);
bool DestinationAccessDenied(const std::wstring& path, DWORD access, const AccessProbe& probe);

}  // namespace quorl::ops
