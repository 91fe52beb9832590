/*
 * Keeps the directory watches in step with the folders on display and carries their reports back
 * through a queue. The UI side collects a sorted folder list and hands it to the sync thread as a
 * numbered request; that thread applies the newest list to the watch set and publishes the watch
 * states and the applied number. Reports travel the other way, pushed by the watch callback and
 * collected with TakeAll. Two separate mutexes guard the queue and the request state, and neither
 * is held while the watch set is being changed.
 */
#include "ui/view_model/window_ops/visible_watches.h"

#include <algorithm>
#include <utility>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/panes/pane_layout.h"
#include "app/window/window_registry.h"
#include "core/bounded_join.h"
#include "fs/path_forms.h"

namespace quorl {

void PendingFolderChanges::Push(const std::wstring& folder, bool rescan, std::vector<fs::DirNotifyEvent> events) {
    std::lock_guard lock(mutex_);
    const auto same_folder = [&folder](const FolderChangeBatch& batch) { return batch.folder == folder; };
    if (std::any_of(batches_.begin(), batches_.end(),
                    [&](const FolderChangeBatch& batch) { return same_folder(batch) && batch.rescan; })) {
        // The waiting rescan will read the folder's current state anyway, so the new events add
        // nothing, and no waiter needs waking because the queue is unchanged.
        return;
    }
    if (!rescan) {
        // Counts the new events together with those already queued for this folder: 2000 queued
        // plus 48 stays at the bound of 2048, while 49 more turns into a rescan.
        size_t queued = events.size();
        for (const FolderChangeBatch& batch : batches_) {
            if (same_folder(batch)) queued += batch.events.size();
        }
        // Past the bound the folder is read again instead: one listing costs less than replaying
        // thousands of events, and the queue stays small however fast the folder changes.
        if (queued > kMaxQueuedFolderEvents) rescan = true;
    }
    if (rescan) {
        // Removing the older batches first leaves the rescan as the folder's sole entry; batches
        // of other folders keep their order.
        std::erase_if(batches_, same_folder);
        events.clear();
    }
    batches_.push_back(FolderChangeBatch{folder, rescan, std::move(events)});
    queued_.notify_all();
}

bool PendingFolderChanges::WaitFor(const std::function<bool(const std::vector<FolderChangeBatch>&)>& ready,
                                   std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // `ready` runs with the mutex held, so it must not call back into this queue, which would lock
    // the same mutex again.
    return queued_.wait_for(lock, timeout, [&] { return ready(batches_); });
}

std::vector<FolderChangeBatch> PendingFolderChanges::TakeAll() {
    std::vector<FolderChangeBatch> taken;
    std::lock_guard lock(mutex_);
    // The swap keeps the lock short: the batches are processed by the caller, and watch threads
    // can push again at once.
    taken.swap(batches_);
    return taken;
}

VisibleWatchSync::~VisibleWatchSync() { StopWithin(INFINITE); }

bool VisibleWatchSync::StopWithin(DWORD milliseconds) {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that Run cannot miss it between testing its condition and going
        // to sleep.
        stop_ = true;
    }
    wake_.notify_all();
    return diag::JoinWithin(thread_, milliseconds, "visible_watch_thread_left_running");
}

uint64_t VisibleWatchSync::Request(std::vector<std::wstring> folders, std::shared_ptr<PendingFolderChanges> queue) {
    uint64_t request = 0;
    {
        std::lock_guard lock(mutex_);
        folders_ = std::move(folders);
        queue_ = std::move(queue);
        // The number rises under the same lock that stores the list, so Run reads the two as a
        // matching pair.
        request = ++requested_;
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
    return request;
}

void VisibleWatchSync::WaitApplied(uint64_t request) {
    std::unique_lock lock(mutex_);
    // Tests for at least this number because replaced requests are never applied by themselves: if
    // 4 and 5 arrive during a sync, the applied number jumps from 3 to 5.
    applied_.wait(lock, [&] { return applied_request_ >= request || stop_; });
}

uint64_t VisibleWatchSync::LastRequest() {
    std::lock_guard lock(mutex_);
    return requested_;
}

bool VisibleWatchSync::IsWatching(const std::wstring& folder) {
    std::lock_guard lock(mutex_);
    // The binary search relies on Run having sorted the list by folder. A folder that was
    // requested but not yet applied is reported as not watched.
    const auto found = std::lower_bound(watching_.begin(), watching_.end(), folder,
                                        [](const auto& item, const std::wstring& key) { return item.first < key; });
    return found != watching_.end() && found->first == folder && fs::DirWatch::IsStateActive(*found->second);
}

void VisibleWatchSync::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Compares numbers instead of relying on the wake-up, so a request that arrives during a
        // sync, when nobody waits on wake_, is still seen here.
        wake_.wait(lock, [&] { return stop_ || requested_ != applied_request_; });
        if (stop_) return;
        const uint64_t request = requested_;
        // Moving the list out is fine because it is read again only after a new request has
        // assigned it.
        std::vector<std::wstring> folders = std::move(folders_);
        std::shared_ptr<PendingFolderChanges> queue = queue_;
        // Unlocked during the sync, which can block on a slow share; Request and IsWatching would
        // otherwise hold up the UI thread.
        lock.unlock();

        // The callback holds the queue, so the queue lives as long as any watch can report.
        watches_.Sync(folders, [queue](const std::wstring& folder, bool reset, std::vector<fs::DirNotifyEvent> events) {
            queue->Push(folder, reset, std::move(events));
        });
        auto watching = watches_.WatchStates();
        std::sort(watching.begin(), watching.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });

        lock.lock();
        watching_ = std::move(watching);
        // Stores the number read before the sync, not requested_: a newer request then still
        // differs and the loop runs again.
        applied_request_ = request;
        applied_.notify_all();
    }
}

void SyncVisibleWatches(AppState& state) {
    std::vector<std::wstring> folders;
    ForEachWindow(state, [&folders](AppState& window) {
        std::vector<std::wstring> shown = CurrentWindowFolderPaths(window);
        folders.insert(folders.end(), std::make_move_iterator(shown.begin()), std::make_move_iterator(shown.end()));
    });
    // Sorting puts equal folders side by side, as std::unique needs, so a folder shown in two
    // windows is requested once.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    state.shared.watchSync.Request(std::move(folders), state.shared.folderChanges);
}

void WaitForVisibleWatches(AppState& state) {
    VisibleWatchSync& sync = state.shared.watchSync;
    // Reads the newest number once, so requests made after this call are not waited for. It blocks
    // the calling thread until the sync thread has caught up.
    sync.WaitApplied(sync.LastRequest());
}

}  // namespace quorl
