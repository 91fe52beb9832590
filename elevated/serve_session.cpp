// A helper from its hello frame to its end: the threads start in a fixed order and stop in the
// reverse one, whatever ended the serving (a shutdown frame, a refused frame, the parent's end or a
// frame that could not be written).

#include <windows.h>

#include <thread>

#include "common/unique_handle.h"
#include "elevated/helper_state.h"

namespace quorl::elevated {

namespace {

constexpr DWORD kLoopEndPollMs = 100;

// Joins a thread on every way out of the session, exceptions included.
class JoinOnExit {
public:
    explicit JoinOnExit(std::thread& thread) : thread_(thread) {}
    ~JoinOnExit() {
        if (thread_.joinable()) thread_.join();
    }
    JoinOnExit(const JoinOnExit&) = delete;
    JoinOnExit& operator=(const JoinOnExit&) = delete;

private:
    std::thread& thread_;
};

void ShutDown(HelperState& state, std::thread& loop, std::thread& watch) {
    state.stop.exchange(true);
    state.cancel.exchange(true);
    state.engine.CancelCurrent();
    // The request loop may sit in a read without a time limit; cancelling the pipe's I/O ends it.
    while (::WaitForSingleObject(state.loop_ended_event, 0) != WAIT_OBJECT_0) {
        ::CancelIoEx(state.pipe, nullptr);
        ::WaitForSingleObject(state.loop_ended_event, kLoopEndPollMs);
    }
    if (loop.joinable()) loop.join();
    state.engine.Stop();
    if (state.delete_worker.joinable()) state.delete_worker.join();
    ::SetEvent(state.stop_event);
    if (watch.joinable()) watch.join();
}

}  // namespace

int ServeSession(HANDLE pipe, HANDLE parent, const Token& token, bool same_user, const HelperSeams& seams) {
    const common::UniqueKernelHandle wake(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    const common::UniqueKernelHandle loop_ended(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const common::UniqueKernelHandle stopped(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!wake || !loop_ended || !stopped) return kExitPipe;

    std::thread watch;
    // Whatever throws below, the watch is released and joined before the events close.
    struct ReleaseWatch {
        HANDLE event;
        std::thread& thread;
        ~ReleaseWatch() {
            ::SetEvent(event);
            if (thread.joinable()) thread.join();
        }
    } release_watch{stopped.Get(), watch};
    ParentWatch watch_args{stopped.Get(), parent, seams.on_shutdown_overdue};
    watch = std::thread([watch_args] { WatchParent(watch_args); });

    ops::OpsManager engine(ops::OpsManager::Scope::ElevatedHelper);
    HelperState state(pipe, parent, token, engine);
    state.same_user = same_user;
    state.seams = seams;
    state.wake_event = wake.Get();
    state.loop_ended_event = loop_ended.Get();
    state.stop_event = stopped.Get();
    // The delete worker is joined before the state goes, even when a start below throws.
    const JoinOnExit join_delete(state.delete_worker);

    const HANDLE wake_handle = wake.Get();
    engine.Start([wake_handle] { ::SetEvent(wake_handle); }, true);

    std::thread loop;
    try {
        loop = std::thread([&state] { ServeRequests(state); });
    } catch (...) {
        state.stop.exchange(true);
        engine.Stop();
        throw;
    }
    ReportUntilStopped(state);
    ShutDown(state, loop, watch);
    return kExitServed;
}

}  // namespace quorl::elevated
