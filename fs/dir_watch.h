#pragma once

#include <windows.h>
#include <winioctl.h>
#include <cfgmgr32.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "fs/dir_notify_event.h"

namespace quorl::fs {

// The few system calls through which a watch reaches its folder, and the wait it sleeps in between
// attempts. Every member left empty is the real call; tests fill some of them to make a folder fail
// on purpose or to see how long the watch meant to wait without waiting that long.
struct DirWatchEnvironment {
    // ReadDirectoryChangesW(directory, buffer, size, subtree, filter, nullptr, overlapped, nullptr).
    std::function<BOOL(HANDLE directory, void* buffer, DWORD size, BOOL subtree, DWORD filter, OVERLAPPED* overlapped)>
        read_changes;
    // DeviceIoControl(directory, FSCTL_REQUEST_OPLOCK, input, 12, output, 24, nullptr, overlapped).
    std::function<BOOL(HANDLE directory, const REQUEST_OPLOCK_INPUT_BUFFER& input, REQUEST_OPLOCK_OUTPUT_BUFFER* output,
                       OVERLAPPED* overlapped)>
        request_oplock;
    // CancelIoEx(handle, overlapped).
    std::function<void(HANDLE handle, OVERLAPPED* overlapped)> cancel_io;
    // WaitForSingleObject(stop_event, milliseconds): the pauses before a reopen, after an error and
    // after an oplock break.
    std::function<DWORD(HANDLE stop_event, DWORD milliseconds)> wait_for_stop;
    // CreateFileW of the folder as OpenWatchedFolder opens it: the handle, or INVALID_HANDLE_VALUE
    // with the last error. On an unreachable server it waits for the network's time-out.
    std::function<HANDLE(const std::wstring& path)> open_folder;
};

// Watches one folder on a thread of its own and hands every batch of changes to a callback. When the
// watch cannot vouch for having reported everything (start, overflow, error, the folder replaced or
// its device going away) it sends a reset instead, which tells the caller to read the folder again.
class DirWatch {
public:
    // A reset batch always has no events; a plain batch holds one completed read and may be empty.
    using Callback = std::function<void(bool reset, std::vector<DirNotifyEvent> events)>;
    // Shared by the watch and its thread; defined in fs/dir_watch_state.h.
    struct State;

    // The most watches that may live in the process at once, counting threads still winding down.
    static constexpr uint32_t kMaxLiveStates = 128;

    DirWatch() = default;
    explicit DirWatch(DirWatchEnvironment environment) : environment_(std::move(environment)) {}
    ~DirWatch() { Stop(); }
    DirWatch(const DirWatch&) = delete;
    DirWatch& operator=(const DirWatch&) = delete;

    // Stops any earlier watch of this object, then watches `path`. False for an empty path or when
    // the process already holds the most watches (the callback is then dropped). Throws
    // std::system_error when no thread can be created.
    bool Start(std::wstring path, Callback callback, bool recursive);
    // After it returns the callback is never called again. Does not wait for the thread; a thread
    // inside the open of its folder has that open cancelled, again and again until it has left it.
    void Stop();
    // The folder is open and a change read is in place with no error outstanding.
    bool IsActive() const;
    // The same for a state taken from SharedState, for a thread that does not own the watch.
    static bool IsStateActive(const State& state);

    // Number of watch states alive in the process.
    static uint32_t LiveStateCount();

    // The state of the running watch, null when stopped; for the device callback and for tests.
    std::shared_ptr<State> SharedState() const { return state_; }
    const std::wstring& Path() const { return path_; }

    // Called by the configuration manager on a thread of its own when the device holding the folder
    // is about to go, stays or went. Always returns ERROR_SUCCESS: a watch never vetoes a removal.
    static DWORD CALLBACK OnDeviceNotification(HCMNOTIFICATION notification, void* context, CM_NOTIFY_ACTION action,
                                               CM_NOTIFY_EVENT_DATA* data, DWORD data_size);

private:
    // The watch loop's own values: a reset is owed after the next read is in place, an error
    // episode is in progress, and the current back-off delay.
    struct Episode {
        bool first_read = true;
        bool error_outstanding = false;
        DWORD delay_ms = 250;
    };

    static void Run(std::shared_ptr<State> state);
    static bool OpenDirectory(State& state);
    static common::UniqueFile OpenAndIdentify(State& state, BY_HANDLE_FILE_INFORMATION& info);
    static void RequestOplock(State& state, HANDLE directory, DWORD level, DWORD flags);
    static void Deliver(State& state, bool reset, std::vector<DirNotifyEvent> events);
    static bool BackOffAfterError(State& state, Episode& episode, DWORD error);
    static bool IdentityMatches(State& state);
    static bool ReleaseForOplockBreak(State& state);
    static bool ReleaseForDeviceRemoval(State& state);
    static void RegisterDeviceNotification(State& state, HANDLE directory);
    static void UnregisterDeviceNotification(State& state);
    static void Finish(State& state);

    DirWatchEnvironment environment_;
    std::shared_ptr<State> state_;
    std::wstring path_;
    // The watch thread, owned through its handle rather than a std::thread: the thread outlives Stop,
    // and nothing but this handle is needed to cancel a blocked open on it.
    common::UniqueKernelHandle thread_;
};

}  // namespace quorl::fs
