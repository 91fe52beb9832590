// The engine's worker thread: its start-up, which decides between catching the saved index up and
// rebuilding it, the loop of passes, and its end.

#include <windows.h>

#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "fs/path_forms.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/node_paths.h"
#include "index/engine/snapshot_format.h"
#include "index/engine/stage_totals_writer.h"
#include "index/engine/start_path.h"
#include "index/host/stage_timing.h"

namespace quorl::index {

void Engine::Worker() {
    // Scans and merges run at background processor, I/O and memory priority.
    SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN);
    WorkerState state;
    bool started = false;
    try {
        started = StartWorker(state);
    } catch (const std::bad_alloc&) {
        // Whatever the start-up reached, the index may be incomplete: the first pass rebuilds it.
        FailOperation("index_worker_out_of_memory", ERROR_NOT_ENOUGH_MEMORY, L"start-up");
        rebuild_requested.store(true);
        started = true;
    }
    if (started) {
        while (running.load()) {
            // Running out of memory fails the pass, not the thread: the host's service would go
            // with it.
            try {
                WorkerPass(state);
            } catch (const std::bad_alloc&) {
                FailOperation("index_worker_out_of_memory", ERROR_NOT_ENOUGH_MEMORY, L"pass");
            }
        }
        StopJournalWatchers();
        FlushDeltaLogs();
        StopDirectoryWatches();
        WriteStageTotals(stage_metrics, true, volume_access);
    }
    SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_END);
}

bool Engine::SavedIndexOutdated() const noexcept {
    return base.header != nullptr && (base.format_version < kSnapshotVersion || !base.char_table_usable);
}

bool Engine::StartWorker(WorkerState& state) {
    RecordIndexDirectory();
    IndexConfig config;
    const bool machine_scope = IsMachineScope();
    if (machine_scope) {
        std::wstring error;
        if (!volume_access.LoadConfiguration(config, &error)) {
            SetStatusText(std::move(error));
            PostProgress(true);
            return false;
        }
    }
    ApplyExclusions(config, {});
    const bool loaded = LoadCache();
    state.wanted = ListIndexedVolumes(config);

    StartFacts facts;
    facts.machine_scope = machine_scope;
    facts.loaded = loaded;
    if (machine_scope && !config.system_exclusion_groups_present) {
        // No file yet, or one an older build wrote: it is written out in full once, so that the
        // groups it now holds are the ones the user sees and edits.
        std::wstring error;
        facts.configuration_rewritten = volume_access.SaveConfiguration(config, &error);
        if (!facts.configuration_rewritten) {
            // The index goes on under what was loaded, and the next start tries the write again.
            const DWORD code = GetLastError();
            FailOperation("index_config_save_failed", code != ERROR_SUCCESS ? code : ERROR_WRITE_FAULT, error);
        }
    }
    facts.admin = volume_access.IsUserAdmin();
    {
        std::lock_guard exclusive(index_lock);
        UpdateExcludedRoots(state.wanted, false);
        facts.format_outdated = SavedIndexOutdated();
    }
    const StartChoice choice = ChooseStartPath(facts);
    PostProgress(true);
    if (!choice.try_warm || !WarmStart(state.wanted, config)) ColdStart(loaded, choice.cold_reason);

    // A folder index whose rebuild watched nothing still follows its folder, or the profile.
    bool folder_fallback = false;
    {
        std::shared_lock shared(index_lock);
        folder_fallback = volumes.empty() && !machine_scope;
    }
    if (running.load() && folder_fallback && dir_watches.empty()) {
        std::vector<std::wstring> roots = watch_roots;
        if (roots.empty()) {
            const std::wstring profile = volume_access.ProfileFolder();
            if (!profile.empty()) roots.push_back(StripLongPathPrefix(fs::ToExtendedPath(profile)));
        }
        StartDirectoryWatches(roots);
    }

    const uint64_t now = volume_access.GetTickCount64();
    last_merge_tick = now;
    state.last_periodic = now;
    StartJournalWatchers();
    return true;
}

void Engine::ColdStart(bool loaded, const char* reason) {
    if (!running.load()) return;
    if (!loaded) {
        // Until the first index is built, queries get empty answers beside the status text rather
        // than being told the index is not ready.
        ready.store(true);
        SetStatusText(L"索引正在后台建立…");
        PostProgress(true);
    }
    FullRebuild(reason);
}

void Engine::WorkerPass(WorkerState& state) {
    WaitForWork();
    ProcessDirectoryWatches();
    change_feed.Flush(false, &stage_metrics.memory);
    if (!running.load()) return;

    if (rebuild_requested.exchange(false)) {
        StopJournalWatchers();
        journal_retry.clear();
        FullRebuild("requested_or_watch_gap");
        StartJournalWatchers();
        last_merge_tick = volume_access.GetTickCount64();
        state.last_periodic = 0;
        return;
    }

    if (totals_wanted.load() && ready.load() && !rebuilding.load() && !rebuild_pending.load()) {
        ComputeFolderTotals();
    }
    const uint64_t now = volume_access.GetTickCount64();
    ReloadVolumeList(state, now);
    RunJournalPasses(state, now);
    if (now >= last_delta_flush_tick + kDeltaFlushIntervalMs) FlushDeltaLogs();
    MaintainMerge(now);
    // The sample is taken as often as the totals are written, so that each snapshot carries fresh
    // figures.
    if (StageTimingActive() && StageTotalsDue(stage_metrics, volume_access.GetTickCount64())) SampleDiagnostics();
    WriteStageTotals(stage_metrics, false, volume_access);
}

}  // namespace quorl::index
