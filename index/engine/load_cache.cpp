#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/runtime_log.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/shard_store.h"
#include "index/engine/snapshot_backups.h"

namespace quorl::index {

namespace {

// What a cut-short publish can leave beside the user-scope base: the retired copies of earlier
// bases and the written ".tmp" file. Once the base is settled none of them is needed.
void RemovePublishLeftovers(const std::wstring& path) {
    for (const std::wstring& retired : FindRetiredSnapshots(path)) DeleteFileW(retired.c_str());
    DeleteFileW((path + L".tmp").c_str());
}

// The user-scope base did not map (`error`). A publish that stopped between retiring the base and
// moving the new one in leaves only the retired copy, the base that the delta logs continue: it
// is moved back. A file that fails validation is deleted; one that merely cannot be opened now
// (held by another program) is left alone, as are its leftovers.
bool RecoverUserBase(const std::wstring& path, DWORD error, Engine::FileMover move_file,
                     std::unique_ptr<MappedIndex>& mapped) {
    if (error == ERROR_FILE_NOT_FOUND) {
        const std::vector<std::wstring> retired = FindRetiredSnapshots(path);
        if (retired.empty()) {
            RemovePublishLeftovers(path);
            return false;
        }
        if (!move_file(retired.front().c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) return false;
        if (Engine::MapSnapshot(path, mapped)) {
            RemovePublishLeftovers(path);
            return true;
        }
        error = GetLastError();
    }
    if (error == ERROR_INVALID_DATA) {
        DeleteFileW(path.c_str());
        RemovePublishLeftovers(path);
    }
    return false;
}

// Machine scope without a usable aggregate base: an index saved by an older installation in the
// single snapshot file is copied into the aggregate shard and loaded from there. The file itself
// stays, in case the shard cannot be mapped later.
bool ImportSingleFileIndex(uint64_t built, std::unique_ptr<MappedIndex>& mapped) {
    const std::wstring legacy = SnapshotPath();
    if (legacy.empty()) return false;
    std::unique_ptr<MappedIndex> legacy_mapped;
    if (!Engine::MapSnapshot(legacy, legacy_mapped)) return false;
    const ShardPaths paths = AggregateShardPaths();
    if (paths.base_a.empty()) return false;
    const std::wstring temporary = paths.base_a + L".tmp";
    DeleteFileW(temporary.c_str());
    if (!CopyFileW(legacy.c_str(), temporary.c_str(), FALSE)) return false;
    ShardManifest published;
    if (!PublishShardBase(paths, temporary, built, 0, published, nullptr, std::wstring())) return false;
    legacy_mapped.reset();
    return Engine::MapSnapshot(paths.Slot(published.active_slot), mapped);
}

}  // namespace

bool Engine::LoadCache() {
    const uint64_t start = volume_access.GetTickCount64();
    const std::wstring path = CurrentSnapshotPath();
    if (path.empty()) return false;
    std::unique_ptr<MappedIndex> mapped;
    const bool mapped_at_once = MapSnapshot(path, mapped);
    const DWORD map_error = mapped_at_once ? 0 : GetLastError();
    if (IsMachineScope()) {
        if (!mapped_at_once && !ImportSingleFileIndex(volume_access.UnixTimeNow(), mapped)) return false;
    } else if (mapped_at_once) {
        RemovePublishLeftovers(path);
    } else if (!RecoverUserBase(path, map_error, move_file, mapped)) {
        return false;
    }

    std::lock_guard exclusive(index_lock);
    InstallBase(std::move(mapped));
    const auto elapsed = [&] {
        const uint64_t now = volume_access.GetTickCount64();
        return now >= start ? now - start : 0;
    };
    if (ReplayDeltasLocked()) {
        OpenDeltaLogs();
        const uint64_t indexed = indexed_count.load();
        SetStatusText(L"已加载 " + std::to_wstring(indexed) + L" 项");
        ready.store(true);
        diag::RecordEvent("index_cache_loaded",
                          {{"nodes", indexed}, {"volumes", volumes.size()}, {"elapsed_ms", elapsed()}}, 0);
        return true;
    }
    diag::RecordEvent(
        "index_replay_rejected",
        {{"nodes", static_cast<uint64_t>(NodeCount())}, {"elapsed_ms", elapsed()}, {"rebuild_required", 1}},
        diag::kSeverityFailure);
    // What the replay applied before it was refused belongs to no consistent index.
    InstallBase(nullptr);
    ready.store(false);
    rebuild_pending.store(true);
    SetStatusText(L"索引增量记录不兼容或已损坏，正在重建…");
    return false;
}

}  // namespace quorl::index
