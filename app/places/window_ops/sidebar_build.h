#pragma once

// The full build of the process's sidebar model: the Starred and Recent rows, Desktop and
// Downloads, the OneDrive folders, the Recycle Bin with its size and every drive letter with its
// free space. It asks the registry, the shell and every volume, so it runs on the sidebar load's
// worker, never on the UI thread.

#include "app/places/places_catalog.h"

namespace quorl {

struct RecycleOccupancy;

// The rows of a full load; the network and saved-search lists stay empty. With a valid occupancy
// the Recycle Bin row shows its item count and size.
app::SidebarModel BuildSidebarModel(const RecycleOccupancy* occupancy);

}  // namespace quorl
