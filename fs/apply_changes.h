#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fs/dir_entry.h"
#include "fs/dir_notify_event.h"

namespace quorl::app {

// Results of ApplyDirectoryChanges.
inline constexpr int32_t kChangesApplied = 0;
inline constexpr int32_t kChangesNeedReload = 1;

// The path of a child: the name alone for an empty folder, else the folder and the name joined by
// one backslash (none added when the folder already ends in a separator).
std::wstring JoinChildPath(const std::wstring& folder, const std::wstring& name);

// Reads one child of a folder again. False for an empty name, a name with a path separator, or an
// item that does not exist. The entry carries the given name, not the one found on disk.
bool StatChild(const std::wstring& folder, const std::wstring& name, fs::DirEntry& entry);

// Shortcuts, symbolic links and junctions: their rows carry link-target fields that a plain re-read
// cannot produce.
bool IsLinkLikeEntry(const fs::DirEntry& entry);

// What an update asks of the world outside the listing. An empty stat_child is StatChild; empty
// grouping tests mean an ungrouped listing (no group sorts before another, all share one group).
struct DirectoryChangeSources {
    std::function<bool(const std::wstring& folder, const std::wstring& name, fs::DirEntry& entry)> stat_child;
    std::function<bool(const fs::DirEntry& a, const fs::DirEntry& b, int32_t sort_column, int32_t sort_direction)>
        group_sorts_before;
    std::function<bool(const fs::DirEntry& a, const fs::DirEntry& b, int32_t sort_column, int32_t sort_direction)>
        in_same_group;
};

// Brings a shown listing of `folder` up to date with one plain batch of a directory watch without
// reading the folder again: entries that stay keep their places, new entries go to the end of their
// group. Returns kChangesApplied when the listing was updated (or the batch was empty) and
// kChangesNeedReload, with the listing untouched, when the batch cannot be applied exactly.
// This form re-reads with StatChild and groups by the calling thread's active grouping scope.
int32_t ApplyDirectoryChanges(std::vector<fs::DirEntry>& listing, const std::wstring& folder,
                              const std::vector<fs::DirNotifyEvent>& events, int32_t sort_column,
                              int32_t sort_direction);
int32_t ApplyDirectoryChanges(std::vector<fs::DirEntry>& listing, const std::wstring& folder,
                              const std::vector<fs::DirNotifyEvent>& events, int32_t sort_column,
                              int32_t sort_direction, const DirectoryChangeSources& sources);

}  // namespace quorl::app
