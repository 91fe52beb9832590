// The journal watchers the worker keeps: one per volume whose change tracking works.

#include <memory>
#include <string>
#include <system_error>

#include "app/index_clients/index_volumes.h"
#include "index/engine/engine.h"
#include "index/engine/journal_watcher.h"

namespace quorl::index {

void Engine::StopJournalWatchers() { journal_watchers.clear(); }

void Engine::StopJournalWatcher(const std::wstring& key) {
    const std::wstring normalized = NormalizeComparePath(key);
    for (auto it = journal_watchers.begin(); it != journal_watchers.end(); ++it) {
        if (NormalizeComparePath(it->first) != normalized) continue;
        journal_watchers.erase(it);
        return;
    }
}

void Engine::StartJournalWatcher(const VolState& volume) {
    StopJournalWatcher(volume.volume_key);
    try {
        journal_watchers[volume.volume_key] = std::make_unique<JournalWatcher>(
            volume_access, static_cast<wchar_t>(volume.drive_letter), volume.journal_id, volume.next_usn,
            wake_event.Get());
    } catch (const std::system_error&) {
        // Without its watcher the volume's journal is read directly at each pass: slower to notice
        // changes, never blind to them.
        journal_watchers.erase(volume.volume_key);
    }
}

void Engine::StartJournalWatchers() {
    StopJournalWatchers();
    for (const VolState& volume : volumes) {
        if (volume.journal_id == 0 || journal_retry.count(NormalizeComparePath(volume.volume_key)) != 0) continue;
        StartJournalWatcher(volume);
    }
}

}  // namespace quorl::index
