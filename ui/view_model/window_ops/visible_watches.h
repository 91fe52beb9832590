#pragma once

// The directory watches of the folders that the windows show.

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fs/dir_notify_event.h"
#include "fs/dir_watch.h"
#include "fs/dir_watch_set.h"

namespace quorl {

class AppState;

// The most events queued for one folder before its batches give way to one rescan.
inline constexpr size_t kMaxQueuedFolderEvents = 2048;

// One report of a directory watch: its folder (extended form), whether the watch lost events and
// the folder must be read again, and the events in the order they happened.
struct FolderChangeBatch {
    std::wstring folder;
    bool rescan = false;
    std::vector<fs::DirNotifyEvent> events;
};

// The batches of the watch threads, waiting for the UI thread. Only this queue is shared with the
// watch threads; its mutex guards nothing else.
class PendingFolderChanges {
public:
    // A batch for a folder that already waits for a rescan is dropped; a rescan replaces every
    // queued batch of its folder and carries no events. A folder whose queued events would pass
    // kMaxQueuedFolderEvents gets a rescan in their place, so that a burst of changes in one folder
    // (a build, an unpacked archive) cannot grow the queue without bound.
    void Push(const std::wstring& folder, bool rescan, std::vector<fs::DirNotifyEvent> events);
    // Takes every queued batch, oldest first, leaving the queue empty.
    std::vector<FolderChangeBatch> TakeAll();
    // Waits until `ready` holds for the queued batches or the time-out passes; true when it held.
    // For code that must know a change has been reported before it goes on, such as tests.
    bool WaitFor(const std::function<bool(const std::vector<FolderChangeBatch>&)>& ready,
                 std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable queued_;
    std::vector<FolderChangeBatch> batches_;
};


// Brings the process's watch set in line with a folder list on a thread of its own, so that opening
// and closing watches (which may wait on a slow or dead server) never holds the UI thread. Only the
// newest list counts: lists handed in while one is applied replace each other.
class VisibleWatchSync {
public:
    explicit VisibleWatchSync(fs::DirWatchSet& watches) : watches_(watches) {}
    // Stops the thread; the watches themselves stop with their set.
    ~VisibleWatchSync();
    // Stops the thread, waiting for it no longer than the bound: adding or ending a watch can wait on
    // a share. False when the bound passed: the runtime log says "visible_watch_thread_left_running"
    // and the thread ends once its call returns; no later request starts another. The sync must
    // outlive the thread: its destructor waits for it.
    bool StopWithin(DWORD milliseconds);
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
