#pragma once

// The directory watches of the folders that the windows show.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fs/dir_watch.h"
#include "fs/dir_watch_set.h"

namespace quorl {

class AppState;
class PendingFolderChanges;

// Brings the process's watch set in line with a folder list on a thread of its own, so that opening
// and closing watches (which may wait on a slow or dead server) never holds the UI thread. Only the
// newest list counts: lists handed in while one is applied replace each other.
class VisibleWatchSync {
public:
    explicit VisibleWatchSync(fs::DirWatchSet& watches) : watches_(watches) {}
    // Stops the thread; the watches themselves stop with their set.
    ~VisibleWatchSync();
    VisibleWatchSync(const VisibleWatchSync&) = delete;
    VisibleWatchSync& operator=(const VisibleWatchSync&) = delete;

    // Hands over the folders to watch and the queue their batches go to; starts the thread on first
    // use. Returns the number of this request.
    uint64_t Request(std::vector<std::wstring> folders, std::shared_ptr<PendingFolderChanges> queue);
    // Waits until the request of that number (or a newer one) has been applied.
    void WaitApplied(uint64_t request);
    // The number of the newest request; 0 before the first.
    uint64_t LastRequest();
    // Whether the folder (extended form) has a running watch among those of the last applied list.
    // The UI thread asks this instead of the watch set, which only the sync thread touches.
    bool IsWatching(const std::wstring& folder);

private:
    void Run();

    fs::DirWatchSet& watches_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable applied_;
    std::vector<std::wstring> folders_;
    std::shared_ptr<PendingFolderChanges> queue_;
    uint64_t requested_ = 0;
    uint64_t applied_request_ = 0;
    // The watches of the last applied list by folder, sorted; their states say whether each runs.
    std::vector<std::pair<std::wstring, std::shared_ptr<fs::DirWatch::State>>> watching_;
    bool stop_ = false;
    std::thread thread_;
};

// Hands the folders shown in the windows' current layout tabs (every registered window when this
// one is registered, else this window alone) to the watch set, off the UI thread; the batches the
// watches report are queued for the main timer.
void SyncVisibleWatches(AppState& state);
// Waits until the watch set follows the newest list handed over (tests, and code that must know
// which folders are watched).
void WaitForVisibleWatches(AppState& state);

}  // namespace quorl
