// What the engine remembers of its own index directory, so that the journal and the directory
// watches can leave the index's own files out of the index.

#include <cwctype>
#include <string>

#include "index/engine/engine.h"
#include "index/engine/feed_paths.h"
#include "index/engine/index_directory.h"

namespace quorl::index {

void Engine::RecordIndexDirectory() {
    const std::wstring directory = EnsureIndexDirectory();
    index_dir_path = NormalizeFeedPath(directory);
    index_dir_reference = directory.empty() ? 0 : volume_access.IndexDirReference(directory);
    index_dir_drive = index_dir_path.size() >= 2 && index_dir_path[1] == L':'
                          ? static_cast<uint16_t>(std::towupper(index_dir_path[0]))
                          : 0;
}

}  // namespace quorl::index
