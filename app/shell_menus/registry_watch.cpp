#include "app/shell_menus/registry_watch.h"

#include <memory>
#include <mutex>
#include <utility>

#include "common/unique_handle.h"

namespace quorl::app {
namespace {

constexpr DWORD kRegistryWatchStopWaitMs = 2000;
constexpr DWORD kRegistryWatchNotifyFilter = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;

// Shared by the thread and the starter, so that a thread that outlives its stop wait still has
// live keys and events until it ends.
struct RegistryWatcher {
    common::UniqueKernelHandle stop;
    // Set once every key is armed, so that a change made after the start is never missed.
    common::UniqueKernelHandle armed;
    std::vector<common::UniqueRegKey> keys;
    std::vector<common::UniqueKernelHandle> events;
    std::function<void()> onChange;
};

struct RunningRegistryWatch {
    std::mutex mutex;
    std::shared_ptr<RegistryWatcher> watcher;
    common::UniqueKernelHandle thread;
};

RunningRegistryWatch& TheRegistryWatch() {
    static RunningRegistryWatch running;
    return running;
}

bool ArmRegistryKey(RegistryWatcher& watcher, size_t index) {
    return RegNotifyChangeKeyValue(watcher.keys[index].Get(), TRUE, kRegistryWatchNotifyFilter,
                                   watcher.events[index].Get(), TRUE) == ERROR_SUCCESS;
}

DWORD WINAPI RegistryWatchThread(void* parameter) {
    const std::unique_ptr<std::shared_ptr<RegistryWatcher>> owned(static_cast<std::shared_ptr<RegistryWatcher>*>(parameter));
    RegistryWatcher& watcher = **owned;
    // A key's notification belongs to the thread that asked for it, so every key is armed here.
    std::vector<HANDLE> handles{watcher.stop.Get()};
    for (size_t index = 0; index < watcher.keys.size(); ++index) {
        ArmRegistryKey(watcher, index);
        handles.push_back(watcher.events[index].Get());
    }
    SetEvent(watcher.armed.Get());
    for (;;) {
        const DWORD result =
            WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
        if (result == WAIT_OBJECT_0 || result >= WAIT_OBJECT_0 + handles.size()) {
            return 0;
        }
        ArmRegistryKey(watcher, result - WAIT_OBJECT_0 - 1);
        if (WaitForSingleObject(watcher.stop.Get(), 0) == WAIT_OBJECT_0) return 0;
        if (watcher.onChange) watcher.onChange();
    }
}

}  // namespace

bool StartRegistryWatch(const std::vector<RegistryWatchKey>& keys, std::function<void()> onChange) {
    RunningRegistryWatch& running = TheRegistryWatch();
    const std::lock_guard<std::mutex> lock(running.mutex);
    if (running.thread) return false;
    auto watcher = std::make_shared<RegistryWatcher>();
    watcher->onChange = std::move(onChange);
    watcher->stop.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    watcher->armed.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!watcher->stop || !watcher->armed) return false;
    // Wait handles beyond the stop event: one per key, at most what one wait takes.
    for (const RegistryWatchKey& key : keys) {
        if (watcher->keys.size() + 1 >= MAXIMUM_WAIT_OBJECTS) break;
        common::UniqueRegKey opened;
        if (RegOpenKeyExW(key.root, key.path.c_str(), 0, KEY_NOTIFY, opened.Put()) != ERROR_SUCCESS) continue;
        common::UniqueKernelHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (!event) continue;
        watcher->keys.push_back(std::move(opened));
        watcher->events.push_back(std::move(event));
    }
    if (watcher->keys.empty()) return false;
    auto parameter = std::make_unique<std::shared_ptr<RegistryWatcher>>(watcher);
    common::UniqueKernelHandle thread(CreateThread(nullptr, 0, &RegistryWatchThread, parameter.get(), 0, nullptr));
    if (!thread) return false;
    parameter.release();
    WaitForSingleObject(watcher->armed.Get(), kRegistryWatchStopWaitMs);
    running.watcher = std::move(watcher);
    running.thread = std::move(thread);
    return true;
}

void StopRegistryWatch() {
    RunningRegistryWatch& running = TheRegistryWatch();
    const std::lock_guard<std::mutex> lock(running.mutex);
    if (!running.thread) return;
    SetEvent(running.watcher->stop.Get());
    WaitForSingleObject(running.thread.Get(), kRegistryWatchStopWaitMs);
    running.thread.Reset();
    running.watcher.reset();
}

}  // namespace quorl::app
