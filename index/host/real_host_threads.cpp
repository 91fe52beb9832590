// The host's real parts behind the run loop: the process's one engine, the query service's worker,
// the pipe listener with the host's handlers, and the status broadcast.

#include <system_error>

#include "index/engine/engine.h"
#include "index/host/host_state.h"
#include "index/host/host_status_broadcast.h"
#include "index/host/host_status_reply.h"
#include "index/host/host_threads.h"
#include "index/host/pipe_listener.h"
#include "index/host/request_dispatch.h"
#include "index/host/search_worker.h"

namespace quorl::index {

HostThreads RealHostThreads() {
    // One engine for the life of the process: the pipe threads, the search worker and the window
    // all reach it through the host state, and it is stopped before the process ends.
    static Engine engine;
    // The listener's threads call these until shutdown has joined them, so they live as long.
    static const RequestHandlers handlers = HostRequestHandlers();
    TheHostState().engine = &engine;

    HostThreads threads;
    threads.startEngine = [](HWND window, UINT message, const std::wstring& scanRoot) -> DWORD {
        if (!scanRoot.empty()) engine.index_root_override = scanRoot;
        try {
            engine.Start(window, message);
        } catch (const std::system_error& error) {
            return error.code().value() != 0 ? static_cast<DWORD>(error.code().value()) : ERROR_GEN_FAILURE;
        }
        return 0;
    };
    threads.addEntry = [](const std::wstring& path, const std::wstring& name, bool directory, uint64_t size,
                          uint64_t time) { engine.AddEntry(path, name, directory, size, time); };
    threads.requestEngineStop = [] { engine.RequestStop(); };
    threads.stopEngine = [] { engine.Stop(); };
    threads.searchWorker = SearchWorkerThread;
    threads.wakeSearchWorker = WakeSearchWorker;
    threads.listener = [] { PipeListenerThread(handlers); };
    threads.broadcast = [] { BroadcastHostStatus(TheHostState(), EncodeHostStatus()); };
    return threads;
}

}  // namespace quorl::index
