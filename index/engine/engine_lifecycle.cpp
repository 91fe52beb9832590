// Starting and stopping the engine with its host, and what the host's threads hand to the worker.

#include <windows.h>

#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "index/engine/engine.h"
#include "index/engine/index_directory.h"

namespace quorl::index {

void Engine::Start(HWND window, UINT message) {
    Stop();
    change_feed.SetDirectory(EnsureIndexDirectory());
    notify_window = window;
    notify_message = message;
    running.store(true);
    ready.store(false);
    worker_started.store(true);
    wake_event.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    // Without its wake event the worker's every wait would fail at once and it would spin.
    if (!wake_event) {
        const DWORD error = GetLastError();
        running.store(false);
        worker_started.store(false);
        throw std::system_error(static_cast<int>(error != 0 ? error : ERROR_NOT_ENOUGH_MEMORY), std::system_category(),
                                "the index worker's wake event");
    }
    try {
        worker_thread = std::thread(&Engine::Worker, this);
    } catch (const std::system_error&) {
        running.store(false);
        worker_started.store(false);
        wake_event.Reset();
        throw;
    }
}

void Engine::RequestStop() {
    running.store(false);
    if (wake_event) SetEvent(wake_event.Get());
}

void Engine::Stop() {
    RequestStop();
    if (worker_thread.joinable()) worker_thread.join();
    // Without a worker, whoever asks for folder totals computes them itself.
    worker_started.store(false);
    StopJournalWatchers();
    wake_event.Reset();
    change_feed.Flush(true, &stage_metrics.memory);
    StopDirectoryWatches();
    FlushDeltaLogs();
    for (auto& [letter, log] : delta_logs) log->Close();
    delta_logs.clear();
    {
        // The volumes' file-reference tables point into the base's mapping and the overlay names
        // its ids: all of it goes with the base, or the next start's rebuild would read them.
        std::lock_guard exclusive(index_lock);
        InstallBase(nullptr);
        ready.store(false);
    }
    // After the base is gone, so that the builder the install asked for ends too.
    StopPinyinBuild();
}

int32_t Engine::SubscribeChangeFeed(const std::wstring& sid, bool active) {
    change_feed.Subscribe(sid, active);
    if (wake_event) SetEvent(wake_event.Get());
    return 0;
}

}  // namespace quorl::index
