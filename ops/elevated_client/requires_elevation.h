#pragma once

// Whether an operation needs the elevated helper: the user's own rights do not let it add the items
// to the destination, or (for a move or a delete) remove them from where they are.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace quorl::ops {

// Opens the path with the rights (every sharing mode, existing only, backup semantics) and closes
// it again: 0 when that worked, else the error.
DWORD OpenWithAccess(const std::wstring& path, DWORD access);
using AccessProbe = std::function<DWORD(const std::wstring& path, DWORD access)>;

// Opens the path with the rights; a path that does not exist yet is judged by its nearest existing
// folder, asked for "add subfolder". True only for access denied or privilege not held.
bool DestinationAccessDenied(const std::wstring& path, DWORD access);

// True when the user lacks a right the operation needs: the rights the items need in the
// destination folder (none is asked when `destination` is empty, as for a delete), or, when
// `removes` (moves and deletes), both DELETE on an item and "delete child" on its folder. The probe
// is the way to open: the system's, or a test's, where the user's rights cannot be taken away (an
// administrator opens everything).
bool NeedsAdministratorRights(const std::vector<std::wstring>& paths, const std::wstring& destination, bool removes,
                              const std::wstring& explicit_name, const AccessProbe& probe = OpenWithAccess);
// The same rule with another way to open.
bool DestinationAccessDenied(const std::wstring& path, DWORD access, const AccessProbe& probe);

}  // namespace quorl::ops
