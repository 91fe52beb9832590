#pragma once

// The names a user-scope publish gives the base it replaces while the new one moves in, and the
// search for such files that a load makes after a publish was cut short.

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::index {

// `path` + ".previous." + process id + "." + tick + "." + n, n counting this process's publishes
// from 1, so that no two publishes share a name.
std::wstring RetiredSnapshotPath(const std::wstring& path, uint64_t tick);

// The files named `path` + ".previous." + anything, newest last write first (ties by name).
std::vector<std::wstring> FindRetiredSnapshots(const std::wstring& path);

}  // namespace quorl::index
