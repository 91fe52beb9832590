#include <windows.h>

#include <string>

#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/shard_store.h"
#include "index/engine/snapshot_backups.h"

namespace quorl::index {

bool Engine::PublishSnapshot(const std::wstring& path) {
    const std::wstring temporary = path + L".tmp";
    std::unique_ptr<MappedIndex> mapped;
    if (!MapSnapshot(temporary, mapped)) return FailOperation("filename_publish_map_failed", GetLastError(), path);

    std::wstring backup;
    if (IsMachineScope()) {
        // The mapping follows its file into the free slot; the slot in force stays the base's
        // until the install below.
        ShardManifest published;
        if (!PublishShardBase(AggregateShardPaths(), temporary, base_built, 0, published, nullptr, std::wstring())) {
            const DWORD error = GetLastError();
            mapped.reset();
            return FailOperation("filename_publish_shard_failed", error, path);
        }
    } else {
        backup = RetiredSnapshotPath(path, volume_access.GetTickCount64());
        if (!move_file(path.c_str(), backup.c_str(), MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND) {
                mapped.reset();
                return FailOperation("filename_publish_retire_failed", error, path);
            }
            backup.clear();
        }
        if (!move_file(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = GetLastError();
            if (!backup.empty() && !move_file(backup.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
                FailOperation("filename_publish_rollback_failed", GetLastError(), backup);
            }
            mapped.reset();
            return FailOperation("filename_publish_replace_failed", error, path);
        }
    }

    // The mapping follows its file through the rename; the old base is closed by the install,
    // after which its retired file can go.
    InstallBase(std::move(mapped));
    if (!backup.empty()) DeleteFileW(backup.c_str());
    return true;
}

}  // namespace quorl::index
