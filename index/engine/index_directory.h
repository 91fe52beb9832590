#pragma once

// Where the index keeps its files: the process's index directory and the snapshot's path in it.
// The machine-scope flag and the directory override are process-wide; the host sets them before
// the engine starts.

#include <string>

namespace quorl::index {

void SetMachineScope(bool machine_scope) noexcept;
bool IsMachineScope() noexcept;

// From then on the index directory, without consulting the configuration; empty removes it.
void SetIndexDirectoryOverride(std::wstring directory);

// The override when set; in machine scope the configured "index_path" (made, without parents,
// owned by Administrators and open to SYSTEM and Administrators only) or else
// "%ProgramData%\Quorl\Index" made the same way; in user scope the user's data folder. Empty when
// there is none, and in machine scope for a folder that is a link or has another owner.
std::wstring EnsureIndexDirectory();

// The index directory + "\quorl-index.bin"; empty without a directory.
std::wstring SnapshotPath();

}  // namespace quorl::index
