/*
 * Reconciles the running folder watches with a wanted list and funnels their batches into one
 * replaceable callback. Sync drops watches that are no longer wanted, starts missing ones and
 * leaves the rest running. Watch threads enter through Dispatch and share only the mutex-guarded
 * callback with the owner; the map has no lock.
 */
#include "fs/dir_watch_set.h"

#include <algorithm>
#include <utility>

#include "fs/path_forms.h"

namespace quorl::fs {

void DirWatchSet::Sync(const std::vector<std::wstring>& folders, Callback callback) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        callback_ = std::move(callback);
    }
    std::vector<std::wstring> wanted;
    wanted.reserve(folders.size());
    for (const std::wstring& folder : folders) {
        if (folder.empty() || IsVirtualPath(folder)) continue;
        std::wstring key = ToExtendedPath(folder);
        // An entry without an extended form has no key to watch under.
        if (!key.empty()) wanted.push_back(std::move(key));
    }
    // Sorting serves both unique and the binary search below. With wanted B, A, A and watches A,
    // C: C is erased, A stays, B starts.
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());

    for (auto it = watches_.begin(); it != watches_.end();) {
        if (std::binary_search(wanted.begin(), wanted.end(), it->first)) {
            ++it;
        } else {
            it = watches_.erase(it);
        }
    }
    for (const std::wstring& key : wanted) {
        if (watches_.count(key) != 0) continue;
        auto watch = std::make_unique<DirWatch>();
        auto forward = [this, key](bool reset, std::vector<DirNotifyEvent> events) {
            Dispatch(key, reset, std::move(events));
        };
        // A failed start leaves no entry, so the next Sync finds the key missing and retries.
        if (watch->Start(key, std::move(forward), false)) watches_.emplace(key, std::move(watch));
    }
}

bool DirWatchSet::IsWatching(const std::wstring& path) const {
    const auto it = watches_.find(ToExtendedPath(path));
    return it != watches_.end() && it->second->IsActive();
}

std::vector<std::pair<std::wstring, std::shared_ptr<DirWatch::State>>> DirWatchSet::WatchStates() const {
    std::vector<std::pair<std::wstring, std::shared_ptr<DirWatch::State>>> states;
    states.reserve(watches_.size());
    for (const auto& [key, watch] : watches_) {
        if (std::shared_ptr<DirWatch::State> state = watch->SharedState()) states.emplace_back(key, std::move(state));
    }
    return states;
}

void DirWatchSet::Clear() {
    // Stopped before taking the lock, because a thread inside Dispatch needs it to finish.
    watches_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = nullptr;
}

void DirWatchSet::Dispatch(const std::wstring& folder, bool reset, std::vector<DirNotifyEvent> events) {
    Callback callback;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied so the call runs unlocked; a batch already past this point still reaches the old
        // callback after a replacement.
        callback = callback_;
    }
    if (callback) callback(folder, reset, std::move(events));
}

}  // namespace quorl::fs
