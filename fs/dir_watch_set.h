#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fs/dir_notify_event.h"
#include "fs/dir_watch.h"

namespace quorl::fs {

// Keeps exactly one non-recursive watch for each folder of a list that the owner replaces whenever
// the shown folders change. Sync and Clear are called by the owner from one thread at a time.
class DirWatchSet {
public:
    // `folder` is the extended-form key of the watch, not the path as the caller wrote it.
    using Callback = std::function<void(const std::wstring& folder, bool reset, std::vector<DirNotifyEvent> events)>;

    DirWatchSet() = default;
    ~DirWatchSet() { Clear(); }
    DirWatchSet(const DirWatchSet&) = delete;
    DirWatchSet& operator=(const DirWatchSet&) = delete;

    // Watches exactly the real folders of `folders` (virtual locations and empty entries are skipped,
    // forms of one path count once); `callback` serves every watch of the set from now on. A folder
    // that cannot be watched now (for example at the process's watch limit) is tried again by the
    // next Sync.
    void Sync(const std::vector<std::wstring>& folders, Callback callback);
    // The set watches the extended form of `path` and that watch is active.
    bool IsWatching(const std::wstring& path) const;
    // The extended-form key and the shared state of every watch, so that another thread can tell
    // whether a watch is active (DirWatch::State::watching) without touching the set.
    std::vector<std::pair<std::wstring, std::shared_ptr<DirWatch::State>>> WatchStates() const;
    // Stops every watch, then forgets the callback.
    void Clear();

private:
    void Dispatch(const std::wstring& folder, bool reset, std::vector<DirNotifyEvent> events);

    // Guards only the callback, so replacing it never waits for a callback that is running.
    std::mutex mutex_;
    Callback callback_;
    std::unordered_map<std::wstring, std::unique_ptr<DirWatch>> watches_;
};

}  // namespace quorl::fs
