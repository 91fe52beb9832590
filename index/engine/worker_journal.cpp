// The worker's part in following NTFS volumes: the warm start that catches a saved index up, each
// pass's journal reads, and the single rebuilds of volumes whose change tracking broke.

#include <windows.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "app/index_clients/index_volumes.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/stage_totals_writer.h"
#include "index/host/stage_timing.h"

namespace quorl::index {

namespace {

const VolumeInfo* FindWanted(const std::vector<VolumeInfo>& wanted, const std::wstring& key) {
    const std::wstring normalized = NormalizeComparePath(key);
    for (const VolumeInfo& volume : wanted) {
        if (NormalizeComparePath(volume.key) == normalized) return &volume;
    }
    return nullptr;
}

std::wstring RetryText(const VolumeInfo& volume) { return volume.rootPath + L" 的变更跟踪暂不可用，稍后重试"; }

}  // namespace

bool Engine::WarmStart(const std::vector<VolumeInfo>& wanted, const IndexConfig& config) {
    {
        std::shared_lock shared(index_lock);
        if (volumes.empty()) return false;
    }
    // The saved index fits when it holds every wanted volume and none that the configuration
    // leaves out.
    for (const VolumeInfo& volume : wanted) {
        const bool held = std::any_of(volumes.begin(), volumes.end(), [&](const VolState& state) {
            return NormalizeComparePath(state.volume_key) == NormalizeComparePath(volume.key);
        });
        if (!held) return false;
    }
    for (const VolumeInfo& listed : volume_access.ListVolumes(config)) {
        if ((listed.flags & kVolumeIndexEnabled) != 0) continue;
        const bool held = std::any_of(volumes.begin(), volumes.end(), [&](const VolState& state) {
            return NormalizeComparePath(state.volume_key) == NormalizeComparePath(listed.key);
        });
        if (held) return false;
    }

    std::vector<VolumeInfo> unread;
    for (size_t i = 0; i < volumes.size() && running.load(); ++i) {
        const VolumeInfo* volume = FindWanted(wanted, volumes[i].volume_key);
        if (volume != nullptr && !ReadUsnJournal(volumes[i], nullptr, nullptr)) unread.push_back(*volume);
    }
    if (!running.load()) return false;
    for (const VolumeInfo& volume : unread) {
        if (!RebuildVolume(volume)) return false;
    }
    SetStatusText(FormatIndexedStatus(indexed_count.load(), L"实时更新"));
    PostNotification(kNotifyReady);
    return true;
}

void Engine::RunJournalPasses(WorkerState& state, uint64_t now) {
    {
        std::lock_guard exclusive(index_lock);
        if (volumes.empty()) return;
        UpdateExcludedRoots(state.wanted, false);
    }
    bool changed = false;
    std::vector<VolumeInfo> gaps;
    for (size_t i = 0; i < volumes.size(); ++i) {
        const VolumeInfo* volume = FindWanted(state.wanted, volumes[i].volume_key);
        if (volume == nullptr) continue;
        const auto retry = journal_retry.find(NormalizeComparePath(volumes[i].volume_key));
        if (retry == journal_retry.end()) {
            bool pass_changed = false;
            const bool current = ReadUsnJournal(volumes[i], &pass_changed, nullptr);
            changed = changed || pass_changed;
            if (current) continue;
        } else if (retry->second > now) {
            continue;
        }
        MarkJournalGap();
        gaps.push_back(*volume);
    }
    if (changed) {
        std::lock_guard exclusive(index_lock);
        const bool all_tracked =
            std::all_of(volumes.begin(), volumes.end(), [](const VolState& volume) { return volume.journal_id != 0; });
        SetStatusText(FormatIndexedStatus(indexed_count.load(), all_tracked ? L"实时更新" : L"部分磁盘未实时更新"));
    }
    if (!gaps.empty() && running.load()) RebuildGaps(gaps, now);
    if (changed) PostNotification(kNotifyChanged);
}

void Engine::RebuildGaps(const std::vector<VolumeInfo>& gaps, uint64_t now) {
    for (const VolumeInfo& volume : gaps) {
        if (!running.load()) break;
        const std::wstring key = NormalizeComparePath(volume.key);
        const auto cooldown = rebuild_cooldown.find(key);
        if (cooldown != rebuild_cooldown.end() && cooldown->second > now) {
            // A journal that breaks again right after a rebuild is not rebuilt at once: the volume
            // waits out the pause untracked, so a journal that keeps breaking cannot keep the
            // worker rebuilding.
            journal_retry[key] = cooldown->second;
            StopJournalWatcher(volume.key);
            SetStatusText(RetryText(volume));
            continue;
        }
        const auto retry = journal_retry.find(key);
        if (retry != journal_retry.end() && retry->second > now) continue;

        StopJournalWatcher(volume.key);
        if (!IsMachineScope()) {
            // One volume is rebuilt in place only within the machine's shards; retried here, it
            // would fail every minute and leave the volume untracked for good. The whole index is
            // rebuilt at the next pass instead, at most once per pause for a journal that keeps
            // breaking.
            journal_retry.erase(key);
            rebuild_cooldown[key] = std::max(now, volume_access.GetTickCount64()) + kVolumeRebuildPauseMs;
            rebuild_requested.store(true);
            if (wake_event) SetEvent(wake_event.Get());
            continue;
        }
        const uint64_t kept_count = indexed_count.load();
        const uint64_t kept_built = base_built;
        const StageClock start = BeginStageTiming();
        const bool rebuilt = RebuildVolume(volume);
        const DWORD last_error = GetLastError();
        const uint32_t error = rebuilt ? 0 : (last_error != 0 ? last_error : ERROR_GEN_FAILURE);
        const uint16_t letter = volume.rootPath.empty() ? 0 : static_cast<uint16_t>(volume.rootPath[0]);
        EndStageTiming(stage_metrics, StageId::Recovery, start, 1, error, "journal_gap_single_volume", letter);
        const uint64_t pause_end = std::max(now, volume_access.GetTickCount64()) + kVolumeRebuildPauseMs;
        if (!rebuilt) {
            {
                std::lock_guard exclusive(index_lock);
                indexed_count.store(kept_count);
                base_built = kept_built;
            }
            journal_retry[key] = pause_end;
            SetStatusText(RetryText(volume));
            continue;
        }
        journal_retry.erase(key);
        rebuild_cooldown[key] = pause_end;
        const auto state = std::find_if(volumes.begin(), volumes.end(), [&](const VolState& candidate) {
            return NormalizeComparePath(candidate.volume_key) == key;
        });
        if (state != volumes.end() && state->journal_id != 0 && running.load()) StartJournalWatcher(*state);
    }
    if (journal_retry.empty() && !rebuild_requested.load()) rebuild_pending.store(false);
    WriteStageTotals(stage_metrics, false, volume_access);
}

}  // namespace quorl::index
