// The full rebuild: every configured volume (or, in a user-scope folder index, the folder) built
// anew into the build tables, written, published and made the live index. The live index stays
// searchable throughout, as the build runs without index_lock.

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/runtime_log.h"
#include "fs/path_forms.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/node_names.h"
#include "index/engine/node_paths.h"
#include "index/engine/shard_store.h"
#include "index/host/search_trace.h"

namespace quorl::index {

namespace {

// Room the build tables start with, so that the first volumes do not reallocate.
constexpr size_t kBuildNameUnits = 0x100000;
constexpr size_t kBuildNodes = 0x10000;
constexpr size_t kBuildNodeBytes = 0x100000;

constexpr wchar_t kBuildingText[] = L"正在建立索引…";
constexpr wchar_t kScanIncompleteText[] = L"索引扫描未完成，保留上次结果，请稍后重试";
constexpr wchar_t kSaveFailedText[] = L"索引可用，但保存失败，请检查索引目录权限及磁盘空间";

uint32_t ErrorOr(uint32_t error, uint32_t fallback) { return error != 0 ? error : fallback; }

// The child index of tables that become the overlay of an empty base, where a node's id is its
// index in the tables.
std::unordered_multimap<uint64_t, int32_t> ChildIndexOf(const NodeTables& tables) {
    std::unordered_multimap<uint64_t, int32_t> children;
    children.reserve(tables.nodes.size());
    for (int32_t id = 0; id < tables.Count(); ++id) {
        const NodeRecord& record = tables.nodes[static_cast<size_t>(id)];
        if ((record.flags & NodeFlags::Deleted) != 0) continue;
        children.emplace(ChildKey(record.parent, PoolName(tables.names.data(), tables.names.size(), record)), id);
    }
    return children;
}

}  // namespace

void Engine::FullRebuild(const char* reason) {
    const diag::CurrentOperationScope operation_scope(diag::NewOperationId());
    RebuildRun run;
    run.reason = reason != nullptr ? reason : "";
    run.start_tick = volume_access.GetTickCount64();
    run.shown_count = indexed_count.load();
    diag::RecordEvent("index_rebuild_begin",
                      {{"operation", diag::CurrentOperation()},
                       {"reason", RebuildReasonCode(run.reason)},
                       {"nodes", run.shown_count}},
                      0);
    run.stage_start = BeginStageTiming();
    // Running out of memory fails this rebuild only: the worker, and with it the service, goes on.
    try {
        RunFullRebuild(run);
    } catch (const std::bad_alloc&) {
        run.error = ErrorOr(run.error, ERROR_NOT_ENOUGH_MEMORY);
        if (run.committed) {
            // The new index is live and whole; only what follows its install went short.
            {
                std::lock_guard exclusive(index_lock);
                DiscardBuild();
                ready.store(true);
                rebuilding.store(false);
                rebuild_pending.store(false);
            }
            PostProgress(true);
            if (notify_window != nullptr && notify_message != 0) PostMessageW(notify_window, notify_message, 1, 0);
        } else {
            // As when a volume fails: the previous index stays, and another rebuild is asked for.
            run.volume_failed = true;
            AbandonRebuild(run);
        }
    }
    RebuildReport(run);
}

void Engine::RunFullRebuild(RebuildRun& run) {
    const bool machine = IsMachineScope();
    IndexConfig config;
    if (machine) {
        std::wstring error_text;
        if (!volume_access.LoadConfiguration(config, &error_text)) {
            run.error = ErrorOr(GetLastError(), ERROR_INVALID_DATA);
            FailOperation("index_rebuild_config_failed", run.error, {});
            SetStatusText(std::move(error_text));
            PostProgress(true);
            return;
        }
    }
    const std::vector<VolumeInfo> wanted = ListIndexedVolumes(config);
    ApplyExclusions(config, [&] { PrepareRebuild(wanted, config); });

    SetStatusText(run.shown_count == 0 ? std::wstring(kBuildingText)
                                       : L"已索引 " + std::to_wstring(run.shown_count) + L" 项，正在重建…");
    PostProgress(true);

    if (volume_access.IsUserAdmin() && index_root_override.empty()) {
        for (const VolumeInfo& volume : wanted) {
            if (!running.load()) break;
            if (IndexVolumeMft(volume)) {
                run.used_mft = true;
                continue;
            }
            if (!run.volume_failed) run.error = ErrorOr(GetLastError(), ERROR_READ_FAULT);
            run.volume_failed = true;
        }
    }

    if (!run.used_mft && !run.volume_failed && running.load() && !machine) {
        watch_roots.clear();
        const std::wstring chosen = index_root_override.empty() ? volume_access.ProfileFolder() : index_root_override;
        const std::wstring folder = chosen.empty() ? std::wstring() : StripLongPathPrefix(fs::ToExtendedPath(chosen));
        if (!folder.empty()) {
            watch_roots.push_back(folder);
            // Watched before it is walked, so that nothing changed during the walk is missed.
            StartDirectoryWatches(watch_roots);
            const int32_t top = EnsurePath(build_tables, folder, true, false);
            if (top >= 0) WalkDirectory(top, folder, 0);
        }
    }

    if (!running.load() || run.volume_failed) {
        AbandonRebuild(run);
        return;
    }

    // Never the stamp of the base being replaced, even within its second or after the clock went
    // back: delta logs are told apart by stamp.
    run.stamp = std::max(base_built + 1, volume_access.UnixTimeNow());
    run.path = CurrentSnapshotPath();
    bool written = false;
    if (run.path.empty()) {
        TraceSearchEvent("filename_write_path_failed", ERROR_PATH_NOT_FOUND, {});
        diag::RecordEvent("filename_write_path_failed",
                          {{"operation", diag::CurrentOperation()}, {"error", ERROR_PATH_NOT_FOUND}},
                          diag::kSeverityFailure);
        SetLastError(ERROR_PATH_NOT_FOUND);
    } else {
        try {
            written = WriteSnapshot(run.path, build_tables, build_volumes, run.stamp);
        } catch (const std::bad_alloc&) {
            // The writer's own failures remove the file; this one left it behind half written.
            DeleteFileW((run.path + L".tmp").c_str());
            throw;
        }
    }
    if (!written) run.error = ErrorOr(GetLastError(), ERROR_WRITE_FAULT);

    bool published = false;
    {
        std::lock_guard exclusive(index_lock);
        const uint64_t kept_built = base_built;
        base_built = run.stamp;
        if (written) {
            if (PublishSnapshot(run.path)) {
                published = true;
                run.committed = true;
                OpenDeltaLogs();
                ready.store(true);
                if (machine) SetStatusText(FormatIndexedStatus(indexed_count.load(), L"正在完成"));
            } else {
                run.error = ErrorOr(GetLastError(), ERROR_WRITE_FAULT);
            }
        }
        if (!published) {
            // Searchable from memory until a later merge or rebuild saves it. The child index is
            // the one part that needs memory, so it is made before the previous index is let go.
            base_built = kept_built;
            std::unordered_multimap<uint64_t, int32_t> children = ChildIndexOf(build_tables);
            InstallBase(nullptr);
            overlay = std::move(build_tables);
            build_tables = NodeTables{};
            volumes = std::move(build_volumes);
            build_volumes.clear();
            child_index = std::move(children);
            base_built = run.stamp;
            run.committed = true;
            indexed_count.store(static_cast<uint64_t>(NodeCount()));
            MarkIndexChanged();
            // The saved base is still the previous one, and its delta logs describe it: changes to
            // the new nodes must not go into them, or a restart would replay them onto ids that
            // name other nodes there. Closed, they keep the previous base whole until a merge
            // saves the new one; the journals hold what happens meanwhile.
            for (auto& [key, log] : delta_logs) log->Close();
            delta_logs.clear();
        }
    }

    if (published && machine) {
        PostProgress(true);
        try {
            PublishVolumeShards(build_tables, build_volumes, run.stamp);
        } catch (const std::bad_alloc&) {
            // Like any failed volume shard: the previous shards stay and are not attached.
            FailOperation("filename_publish_volume_shard_failed", ERROR_NOT_ENOUGH_MEMORY, run.path);
        }
        std::lock_guard exclusive(index_lock);
        AttachVolumeShards();
    }

    {
        std::lock_guard exclusive(index_lock);
        DiscardBuild();
        UpdateExcludedRoots(wanted, false);
        if (published) {
            const bool all_tracked =
                !volumes.empty() &&
                std::all_of(volumes.begin(), volumes.end(), [](const VolState& v) { return v.journal_id != 0; });
            SetStatusText(FormatIndexedStatus(indexed_count.load(), all_tracked ? L"实时更新" : L"正在监视"));
        } else {
            SetStatusText(kSaveFailedText);
        }
        ready.store(true);
        rebuilding.store(false);
        rebuild_pending.store(false);
    }

    if (run.used_mft) {
        StopDirectoryWatches();
    } else {
        ProcessDirectoryWatches();
    }
    PostProgress(true);
    if (notify_window != nullptr && notify_message != 0) PostMessageW(notify_window, notify_message, 1, 0);
}

void Engine::AbandonRebuild(const RebuildRun& run) {
    {
        std::lock_guard exclusive(index_lock);
        DiscardBuild();
        rebuilding.store(false);
        // The count shown is the live index's again, which the build had replaced.
        indexed_count.store(run.shown_count);
    }
    // A stop says nothing to the user: the engine is going away.
    if (!run.volume_failed || !running.load()) return;
    {
        std::lock_guard exclusive(index_lock);
        rebuild_pending.store(true);
        try {
            SetStatusText(kScanIncompleteText);
        } catch (const std::bad_alloc&) {
            // The flag and the event still tell of the failure.
        }
    }
    PostProgress(true);
}

void Engine::PrepareRebuild(const std::vector<VolumeInfo>& wanted, const IndexConfig& config) {
    build_tables.names.clear();
    build_tables.nodes.clear();
    build_tables.details.clear();
    if (build_tables.names.capacity() * sizeof(wchar_t) < 2 * kBuildNameUnits) {
        build_tables.names.reserve(kBuildNameUnits);
    }
    if (build_tables.nodes.capacity() * sizeof(NodeRecord) < kBuildNodeBytes) {
        build_tables.nodes.reserve(kBuildNodes);
        build_tables.details.reserve(kBuildNodes);
    }
    rebuilding.store(true);
    build_volumes.clear();
    if (IsMachineScope()) CarryOverVolumes(wanted, config);
}

void Engine::DiscardBuild() {
    build_tables = NodeTables{};
    std::vector<VolState>().swap(build_volumes);
}

}  // namespace quorl::index
