// The form of ApplyDirectoryChanges that the pane code calls inside its grouping scope.

#include <cstdint>

#include "fs/apply_changes.h"
#include "fs/group_listing.h"

namespace quorl::app {

int32_t ApplyDirectoryChanges(std::vector<fs::DirEntry>& listing, const std::wstring& folder,
                              const std::vector<fs::DirNotifyEvent>& events, int32_t sort_column,
                              int32_t sort_direction) {
    DirectoryChangeSources sources;
    sources.group_sorts_before = &GroupSortsBefore;
    sources.in_same_group = &InSameGroup;
    return ApplyDirectoryChanges(listing, folder, events, sort_column, sort_direction, sources);
}

}  // namespace quorl::app
