#include "fs/dir_watch.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "common/worker_thread.h"
#include "fs/dir_watch_state.h"
#include "fs/path_forms.h"

namespace quorl::fs {

namespace {

// Counts every State from Start until its destruction, so a thread that is still winding down after
// Stop keeps its place against the limit.
std::atomic<uint32_t> g_live_states{0};

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";

// Runs `body(argument)` on a new thread that owns the argument, and returns the thread's handle.
// Throws std::system_error when no thread can be created; the argument is then destroyed here.
template <typename Argument>
common::UniqueKernelHandle StartThread(void (*body)(Argument), Argument argument) {
    common::UniqueKernelHandle thread =
        common::StartWorkerThread([body, argument = std::move(argument)]() mutable { body(std::move(argument)); });
    if (!thread) throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateThread");
    return thread;
}

struct CancelArgument {
    std::shared_ptr<DirWatch::State> state;
    common::UniqueKernelHandle thread;
};

// Repeats the cancellation of a watch thread's open until the thread acknowledges by clearing
// `in_open`: a cancellation that comes before the thread is inside the call cancels nothing.
void CancelOpenUntilLeft(CancelArgument argument) {
    constexpr DWORD kRecancelMs = 10;
    while (argument.state->in_open.load()) {
        CancelSynchronousIo(argument.thread.Get());
        WaitForSingleObject(argument.state->left_open.Get(), kRecancelMs);
    }
}

}  // namespace

bool IsLocalExtendedPath(const std::wstring& path) {
    const std::wstring_view view(path);
    return view.substr(0, kExtendedPrefix.size()) == kExtendedPrefix && !IsUncPath(path);
}

common::UniqueFile OpenWatchedFolder(const std::wstring& path) {
    return common::UniqueFile(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
}

DirWatch::State::State(DirWatchEnvironment env)
    : stop_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      left_open(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      oplock_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      query_remove_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      released_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      settled_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      environment(std::move(env)) {}

DirWatch::State::~State() {
    if (device_notification) {
        // A device callback waiting for the folder to be released must not hold up the unregistration.
        if (released_event) SetEvent(released_event.Get());
        device_notification.Reset();
    }
    common::UniqueFile closing(directory.exchange(INVALID_HANDLE_VALUE));
    g_live_states.fetch_sub(1);
}

BOOL DirWatch::State::ReadChanges(HANDLE dir, OVERLAPPED* overlapped) {
    // Every change but the last-access time, which reading a file would report endlessly.
    constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                              FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                              FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SECURITY;
    static_assert(kFilter == 0x15F);
    if (environment.read_changes) {
        return environment.read_changes(dir, buffer.data(), kChangeBufferBytes, recursive, kFilter, overlapped);
    }
    return ReadDirectoryChangesW(dir, buffer.data(), kChangeBufferBytes, recursive, kFilter, nullptr, overlapped,
                                 nullptr);
}

BOOL DirWatch::State::IssueOplockRequest(HANDLE dir, const REQUEST_OPLOCK_INPUT_BUFFER& input) {
    static_assert(sizeof(REQUEST_OPLOCK_INPUT_BUFFER) == 12);
    static_assert(sizeof(REQUEST_OPLOCK_OUTPUT_BUFFER) == 24);
    if (environment.request_oplock) {
        return environment.request_oplock(dir, input, &oplock_output, &oplock_overlapped);
    }
    REQUEST_OPLOCK_INPUT_BUFFER copy = input;
    return DeviceIoControl(dir, FSCTL_REQUEST_OPLOCK, &copy, sizeof copy, &oplock_output, sizeof oplock_output, nullptr,
                           &oplock_overlapped);
}

void DirWatch::State::CancelIo(HANDLE handle, OVERLAPPED* overlapped) {
    if (environment.cancel_io) {
        environment.cancel_io(handle, overlapped);
    } else {
        CancelIoEx(handle, overlapped);
    }
}

DWORD DirWatch::State::WaitForStop(DWORD milliseconds) {
    if (environment.wait_for_stop) return environment.wait_for_stop(stop_event.Get(), milliseconds);
    return WaitForSingleObject(stop_event.Get(), milliseconds);
}

common::UniqueFile DirWatch::State::OpenFolder() {
    if (environment.open_folder) return common::UniqueFile(environment.open_folder(path));
    return OpenWatchedFolder(path);
}

uint32_t DirWatch::LiveStateCount() { return g_live_states.load(); }

bool DirWatch::Start(std::wstring path, Callback callback, bool recursive) {
    Stop();
    if (path.empty()) return false;
    if (g_live_states.fetch_add(1) >= kMaxLiveStates) {
        g_live_states.fetch_sub(1);
        return false;
    }
    std::shared_ptr<State> state;
    try {
        state = std::make_shared<State>(environment_);
    } catch (...) {
        // The State never existed, so its destructor will not give the place back.
        g_live_states.fetch_sub(1);
        throw;
    }
    // Without an oplock event the watch merely goes without oplocks; the others it cannot do without.
    if (!state->stop_event || !state->HasDeviceEvents() || !state->left_open) return false;
    path_ = ToExtendedPath(std::move(path));
    state->path = path_;
    state->recursive = recursive;
    state->callback = std::move(callback);
    thread_ = StartThread(&DirWatch::Run, state);
    state_ = std::move(state);
    return true;
}

void DirWatch::Stop() {
    if (!state_) return;
    state_->running.store(false);
    SetEvent(state_->stop_event.Get());
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->callback = nullptr;
    }
    if (thread_) {
        // An open of a folder on a server that stopped answering lasts the network's time-out, and the
        // watch keeps its place against the limit until then. A single cancellation may come before the
        // thread is inside the call and then cancels nothing, so a thread that is at its open gets
        // cancelled again and again until it has come out, by a thread that takes over the handle.
        if (state_->in_open.load()) {
            CancelSynchronousIo(thread_.Get());
            try {
                StartThread(&CancelOpenUntilLeft, CancelArgument{state_, std::move(thread_)});
            } catch (const std::system_error&) {
                // Without a thread to repeat it, the one cancellation above is all the stop can do.
            }
        }
        thread_.Reset();
    }
    state_.reset();
}

bool DirWatch::IsActive() const { return state_ && state_->watching.load(); }

bool DirWatch::IsStateActive(const State& state) { return state.watching.load(); }

void DirWatch::Deliver(State& state, bool reset, std::vector<DirNotifyEvent> events) {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.running.load() && state.callback) state.callback(reset, std::move(events));
}

}  // namespace quorl::fs
