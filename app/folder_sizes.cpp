/*
 * Ends the size threads in an orderly way and hands out copies of the known sizes below a folder,
 * taken under the mutex.
 */
#include "app/folder_sizes.h"

#include <pthread.h>

#include <cwctype>

namespace quorl::app {

void FolderSizes::Stop() {
    stop.store(true);
    if (wakeEvent) SetEvent(wakeEvent.Get());
    {
        // Passing through the mutex lets a worker that saw the flag still down under this lock
        // reach its wait, so it cannot miss the notification.
        std::lock_guard lock(mutex);
    }
    wake.notify_all();
    for (std::thread& thread : threads) {
        if (!thread.joinable()) continue;
        // A scan can sit in a slow directory read on a network share for a long time.
        CancelSynchronousIo(pthread_gethandle(thread.native_handle()));
        thread.join();
    }
    threads.clear();
    // The event is closed only after the joins, when no listed thread can still wait on it.
    wakeEvent.Reset();
}

std::shared_ptr<const std::unordered_map<std::wstring, uint64_t>> FolderSizes::CopySizesBelow(const std::wstring& folder) {
    auto below = std::make_shared<std::unordered_map<std::wstring, uint64_t>>();
    std::wstring prefix = folder;
    // With the separator added, "C:\a" matches "C:\a\b" but not "C:\ab".
    if (!prefix.empty() && prefix.back() != L'\\') prefix.push_back(L'\\');
    const auto starts_with_prefix = [&prefix](const std::wstring& path) {
        if (path.size() <= prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (std::towlower(path[i]) != std::towlower(prefix[i])) return false;
        }
        return true;
    };
    std::lock_guard lock(mutex);
    for (const auto& [path, size] : known_sizes) {
        if (starts_with_prefix(path)) below->emplace(path, size);
    }
    return below;
}

}  // namespace quorl::app
