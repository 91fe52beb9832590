#pragma once

// Which paths may cross the authorized pipe. Both ends apply the same rule to every path of a
// request and of a report, so the elevated helper never acts on a device, a relative path or a
// name that means something else to the file system than it seems to.

#include <cstddef>
#include <string>

namespace quorl::ops {

// An absolute drive or UNC path, in plain or long form, without "." or ".." components, without
// components ending in a dot or a blank, without device names and without the pipe share.
bool IsSupportedAbsolutePath(std::wstring path);

// The new name of a moved item: empty is always acceptable; otherwise only for a move of exactly
// one source, and only a single safe leaf name.
bool IsValidExplicitLeafName(const std::wstring& name, bool is_move, size_t source_count);

}  // namespace quorl::ops
