#pragma once

// The duplicate finder's state and its small rules.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorl::app {

// Scope 0 scans a folder, any other scope a drive; a drive scan skips smaller files.
uint64_t DuplicateScanMinSize(int32_t scope);

// "X:\" with the letter in upper case when the text starts with a drive letter and a colon, else
// the text itself.
std::wstring DriveRootFromPath(std::wstring_view text);

struct DuplicateFinderState {
    int32_t scope = 0;
    std::wstring folder;
    std::wstring drive;
    uint64_t minimumSize = 1024;
    // Files by size, before their contents are compared.
    std::unordered_map<uint64_t, std::vector<std::wstring>> candidates;
    // Groups of files found equal.
    std::vector<std::vector<std::wstring>> groups;
};

// Forgets files that were deleted: each path and everything beneath it (ignoring case) leaves the
// size candidates and the groups; a group with fewer than two files left is no group any more.
void DropDuplicatePaths(DuplicateFinderState& state, const std::vector<std::wstring>& paths);

}  // namespace quorl::app
