#pragma once

// The start of the copy for files dropped on a main window: items that lie in the user's temporary
// folder are staged first, so that the queued copy reads the staged items.

#include <functional>
#include <string>
#include <vector>

#include "ops/drop_staging.h"

namespace quorl {

// Stages the dropped items that lie inside `temp_folder` (but not in `staging_root`) and, when that
// succeeded, calls `runner` once, on this thread, with the paths in drop order, staged items replaced
// by their staged paths. On a staging failure the runner is not called and the result carries the
// error and the failing path; the per-drop folder is gone then.
StagingResult StageAndRunDrop(const std::vector<std::wstring>& paths, const std::wstring& temp_folder,
                              const std::wstring& staging_root,
                              const std::function<void(const std::vector<std::wstring>&)>& runner);

}  // namespace quorl
