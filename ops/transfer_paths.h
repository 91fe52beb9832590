#pragma once

// How a transfer compares the paths it plans with: letter case never matters, and a folder holds
// what lies below it after a separator.

#include <string>

namespace quorl::ops {

// The same path, letter case aside.
bool SameTransferPath(const std::wstring& a, const std::wstring& b);

// Equal to the folder, or below it after a '\' or '/'.
bool LiesInside(const std::wstring& path, const std::wstring& folder);

// The folder that holds a target: what comes before its last separator.
std::wstring TargetParentFolder(const std::wstring& path);

}  // namespace quorl::ops
