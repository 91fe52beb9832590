/*
 * Hands a drop's paths to its runner once staging has ended without an error; an empty runner is
 * skipped, and the staging result is returned either way.
 */
#include "app/input/drop_transfer_start.h"

namespace quorl {

StagingResult StageAndRunDrop(const std::vector<std::wstring>& paths, const std::wstring& temp_folder,
                              const std::wstring& staging_root,
                              const std::function<void(const std::vector<std::wstring>&)>& runner) {
    std::vector<std::wstring> sources;
    StagingResult result = StageDraggedItems(paths, temp_folder, staging_root, sources);
    if (result.error == 0 && runner) runner(sources);
    return result;
}

}  // namespace quorl
