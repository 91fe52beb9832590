#include "index/host/run_host.h"

#include <memory>
#include <utility>

#include "common/worker_thread.h"
#include "index/engine/index_directory.h"
#include "index/host/client.h"
#include "index/host/host_tick_rules.h"
#include "index/host/host_window.h"
#include "index/host/search_trace.h"
#include "index/host/stress_data.h"

namespace quorl::index {
namespace {

constexpr unsigned kHostStartFailed = 1;

// A Windows error code for a failure whose last error was lost or never set.
unsigned StartError(DWORD error) { return error != 0 ? error : kHostStartFailed; }

// Leaves `state` as a host that never started, whatever the step that failed.
void AbandonStart(HostState& state) {
    state.stop.ClearRunFlag();
    state.single_instance.Reset();
    BindHostWindow(nullptr);
}

// Shutdown in its fixed order. Also ends a start-up that failed half-way: a thread or an engine
// that never started is skipped.
void ShutDownHost(HostState& state, const HostThreads& threads, bool loop_ran) {
    if (loop_ran) TraceSearchEvent("filename_shutdown_message_loop_done", 0, L"");
    state.stop.ClearRunFlag();
    if (threads.requestEngineStop) threads.requestEngineStop();
    state.stop.RequestStop();

    // Dropping a client cancels its pending pipe I/O, so its reader ends and its writer wakes.
    state.clients.ForEach([](const std::shared_ptr<Client>& client) { DropClient(*client); });
    if (threads.wakeSearchWorker) threads.wakeSearchWorker();

    JoinThread(state.listener);
    JoinReaderThreads(state);
    JoinThread(state.search_worker);
    TraceSearchEvent("filename_shutdown_clients_done", 0, L"");

    if (threads.stopEngine) threads.stopEngine();
    TraceSearchEvent("filename_shutdown_engine_done", 0, L"");

    state.single_instance.Reset();
    state.stop.CloseStopEvent();
    // The window outlives the host with the process; it must no longer reach these threads.
    BindHostWindow(nullptr);
}

// A thread of the host running one of the bodies; the body lives in `threads` until it is joined.
common::UniqueKernelHandle StartHostThread(const std::function<void()>& body) {
    return common::StartWorkerThread([&body] {
        if (body) body();
    });
}

// Starts the engine and the two threads; 0, or why the host cannot run.
unsigned StartWorkers(HostState& state, const HostThreads& threads, const std::wstring& scan_folder) {
    if (!scan_folder.empty() || !state.test) {
        const DWORD error = threads.startEngine ? threads.startEngine(state.window, kEngineChangedMessage, scan_folder)
                                                : ERROR_NOT_SUPPORTED;
        if (error != 0) return error;
    } else if (threads.addEntry) {
        AddStressData(threads.addEntry);
    }
    SetTimer(state.window, kIdleTimer, kIdleCheckMs, nullptr);
    state.search_worker = StartHostThread(threads.searchWorker);
    if (!state.search_worker) return StartError(GetLastError());
    state.listener = StartHostThread(threads.listener);
    if (!state.listener) return StartError(GetLastError());
    return 0;
}

}  // namespace

unsigned RunHost(bool service, bool test, std::wstring pipe_name, std::wstring mutex_name, std::wstring scan_folder,
                 const HostThreads& threads) {
    if (service) return ERROR_NOT_SUPPORTED;
    HostState& state = TheHostState();
    ConfigureHostRole(state, service, test, std::move(pipe_name), std::move(mutex_name));
    SetMachineScope(service);

    const uint64_t now = HostTick(threads);
    state.stop.Start();
    state.clients.Reset(now);
    state.reader_threads.clear();
    state.last_broadcast = 0;
    state.broadcast_pending = false;

    SetLastError(0);
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, state.mutex_name.c_str());
    if (mutex == nullptr) {
        AbandonStart(state);
        return kHostStartFailed;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Another host serves this session; the mutex is not ours to release.
        common::UniqueKernelHandle other(mutex);
        AbandonStart(state);
        return 0;
    }
    state.single_instance.Reset(mutex);

    BindHostWindow(&threads);
    state.window = CreateHostWindow();
    if (state.window == nullptr) {
        AbandonStart(state);
        return kHostStartFailed;
    }
    if (!state.stop.CreateStopEvent()) {
        const unsigned error = StartError(GetLastError());
        AbandonStart(state);
        return error;
    }

    const unsigned error = StartWorkers(state, threads, scan_folder);
    if (error != 0) {
        ShutDownHost(state, threads, false);
        return error;
    }
    RunHostMessageLoop(state);
    ShutDownHost(state, threads, true);
    return 0;
}

void RunHostMessageLoop(HostState& state) {
    const HANDLE stop_event = state.stop.StopEvent();
    while (state.stop.IsRunning()) {
        const DWORD woken =
            MsgWaitForMultipleObjects(1, &stop_event, FALSE, INFINITE, QS_ALLINPUT | QS_POINTER | QS_TOUCH);
        if (woken != WAIT_OBJECT_0 + 1) return;
        MSG message{};
        while (state.stop.IsRunning() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                state.stop.ClearRunFlag();
                return;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

}  // namespace quorl::index
