// The form of ApplyDirectoryChanges that the pane code calls inside its grouping scope.

#include <cstdint>

#include "fs/apply_changes.h"

namespace quorl::app {

// Defined with the grouping scope: group order and group membership under the calling thread's
// active scope (never before, always the same group without one).
bool GroupSortsBefore(const fs::DirEntry& a, const fs::DirEntry& b, int32_t sort_column, int32_t sort_direction);
bool InSameGroup(const fs::DirEntry& a, const fs::DirEntry& b, int32_t sort_column, int32_t sort_direction);

int32_t ApplyDirectoryChanges(std::vector<fs::DirEntry>& listing, const std::wstring& folder,
                              const std::vector<fs::DirNotifyEvent>& events, int32_t sort_column,
                              int32_t sort_direction) {
    DirectoryChangeSources sources;
    sources.group_sorts_before = &GroupSortsBefore;
    sources.in_same_group = &InSameGroup;
    return ApplyDirectoryChanges(listing, folder, events, sort_column, sort_direction, sources);
}

}  // namespace quorl::app
