#pragma once

// The folders that the built-in exclusion groups of the index configuration stand for on this
// machine. They are read from the system each time: the Windows folder, the user profiles listed
// in the registry and the common application data folder. Nothing is cached, so a profile added
// since the last call is covered by the next.

#include <string>
#include <string_view>
#include <vector>

namespace quorl::index {

struct IndexConfig;

// The folders of the configuration's active groups, in group order: "windows" (the Windows
// folder), "temp" (its Temp folder, then each profile's temporary, internet cache and crash dump
// folders, all profiles for one suffix before the next suffix), "old" (the folders earlier
// installations and upgrades leave on the Windows drive) and "programdata" (the common application
// data folder). Empty when the built-in exclusions are off or the Windows folder cannot be read
// as a path on a drive. Neither sorted nor deduplicated; a folder that cannot be read only makes
// the list shorter.
std::vector<std::wstring> SystemExclusionPaths(const IndexConfig& config);

// Appends each user profile folder of the machine followed by `suffix`, in the registry's order,
// service profiles included. A profile whose path cannot be read, does not expand within a path's
// length or does not start with a drive adds nothing.
void ProfileFolderPaths(std::wstring_view suffix, std::vector<std::wstring>& paths);

}  // namespace quorl::index
