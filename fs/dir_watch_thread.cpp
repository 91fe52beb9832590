// The watch thread: opening the folder, the change-read loop, the error back-off and the releases
// for oplock breaks.

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <utility>

#include "fs/dir_notify_records.h"
#include "fs/dir_watch.h"
#include "fs/dir_watch_state.h"

namespace quorl::fs {

namespace {

constexpr DWORD kReopenRetryMs = 1000;
constexpr DWORD kPollMs = 500;
constexpr DWORD kFirstBackOffMs = 250;
constexpr DWORD kMaxBackOffMs = 8000;
// A folder whose file system cannot watch at all will not learn it within seconds.
constexpr DWORD kUnsupportedWaitMs = 30000;
constexpr DWORD kOplockReleaseMs = 300;

// Read and handle caching: the watch may keep its handle open until someone needs the folder.
constexpr DWORD kOplockLevelReadHandle = OPLOCK_LEVEL_CACHE_READ | OPLOCK_LEVEL_CACHE_HANDLE;

void CloseDirectoryHandle(HANDLE handle) { common::UniqueFile closing(handle); }

bool IsUnsupportedError(DWORD error) { return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED; }

}  // namespace

void DirWatch::RequestOplock(State& state, HANDLE directory, DWORD level, DWORD flags) {
    state.oplock_pending = false;
    if (!state.oplock_event || directory == INVALID_HANDLE_VALUE || directory == nullptr ||
        !IsLocalExtendedPath(state.path)) {
        return;
    }
    ResetEvent(state.oplock_event.Get());
    state.oplock_overlapped = OVERLAPPED{};
    state.oplock_overlapped.hEvent = state.oplock_event.Get();
    REQUEST_OPLOCK_INPUT_BUFFER input{};
    input.StructureVersion = REQUEST_OPLOCK_CURRENT_VERSION;
    input.StructureLength = sizeof(REQUEST_OPLOCK_INPUT_BUFFER);
    input.RequestedOplockLevel = level;
    input.Flags = flags;
    const BOOL ok = state.IssueOplockRequest(directory, input);
    state.oplock_pending = !ok && GetLastError() == ERROR_IO_PENDING;
}

bool DirWatch::OpenDirectory(State& state) {
    state.watching.store(false);
    const HANDLE old = state.directory.exchange(INVALID_HANDLE_VALUE);
    if (state.oplock_pending) {
        state.CancelIo(old, &state.oplock_overlapped);
        WaitForSingleObject(state.oplock_event.Get(), INFINITE);
        state.oplock_pending = false;
    }
    CloseDirectoryHandle(old);
    UnregisterDeviceNotification(state);
    state.identity_known = false;

    while (state.running.load()) {
        BY_HANDLE_FILE_INFORMATION info{};
        common::UniqueFile folder = OpenAndIdentify(state, info);
        if (folder) {
            state.identity = info;
            state.identity_known = true;
            const HANDLE directory = folder.Release();
            state.directory.store(directory);
            RequestOplock(state, directory, kOplockLevelReadHandle, REQUEST_OPLOCK_INPUT_FLAG_REQUEST);
            if (IsLocalExtendedPath(state.path) && !state.device_notification && state.HasDeviceEvents()) {
                RegisterDeviceNotification(state, directory);
            }
            return true;
        }
        folder.Reset();
        // A missing or locked folder may come back; look again once a second for as long as we run.
        if (state.WaitForStop(kReopenRetryMs) == WAIT_OBJECT_0) break;
    }
    return false;
}

common::UniqueFile DirWatch::OpenAndIdentify(State& state, BY_HANDLE_FILE_INFORMATION& info) {
    // Stop reads `in_open` after clearing `running`, and this reads `running` after setting `in_open`:
    // either the thread sees the stop and stays out, or the stop sees the thread and cancels its open.
    state.in_open.store(true);
    common::UniqueFile folder;
    if (state.running.load()) {
        folder = state.OpenFolder();
        if (folder && !GetFileInformationByHandle(folder.Get(), &info)) folder.Reset();
    }
    state.in_open.store(false);
    SetEvent(state.left_open.Get());
    return folder;
}

bool DirWatch::IdentityMatches(State& state) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!OpenAndIdentify(state, info)) return false;
    return info.dwVolumeSerialNumber == state.identity.dwVolumeSerialNumber &&
           info.nFileIndexHigh == state.identity.nFileIndexHigh && info.nFileIndexLow == state.identity.nFileIndexLow;
}

bool DirWatch::BackOffAfterError(State& state, Episode& episode, DWORD error) {
    state.watching.store(false);
    state.held_old_name.clear();
    // One reset per error episode; the caller learns again once the watch is healthy.
    if (!episode.error_outstanding) Deliver(state, true, {});
    episode.error_outstanding = true;
    const bool unsupported = IsUnsupportedError(error);
    const DWORD wait = unsupported ? kUnsupportedWaitMs : episode.delay_ms;
    if (state.WaitForStop(wait) == WAIT_OBJECT_0 || !state.running.load()) return false;
    if (unsupported) {
        Deliver(state, true, {});
    } else {
        episode.delay_ms = std::min(episode.delay_ms * 2, kMaxBackOffMs);
    }
    return OpenDirectory(state);
}

bool DirWatch::ReleaseForOplockBreak(State& state) {
    // Someone else needs the folder (to rename or delete it); give the handle back for a moment.
    state.watching.store(false);
    state.held_old_name.clear();
    CloseDirectoryHandle(state.directory.exchange(INVALID_HANDLE_VALUE));
    if (state.WaitForStop(kOplockReleaseMs) == WAIT_OBJECT_0 || !state.running.load()) return false;
    Deliver(state, true, {});
    return OpenDirectory(state);
}

void DirWatch::Finish(State& state) {
    state.watching.store(false);
    if (state.oplock_pending) {
        state.CancelIo(state.directory.load(), &state.oplock_overlapped);
        WaitForSingleObject(state.oplock_event.Get(), INFINITE);
        state.oplock_pending = false;
    }
    UnregisterDeviceNotification(state);
}

void DirWatch::Run(std::shared_ptr<State> shared) {
    State& state = *shared;
    Episode episode;
    episode.delay_ms = kFirstBackOffMs;
    if (!OpenDirectory(state)) {
        Finish(state);
        return;
    }

    // What ends one pass of the wait for the pending read.
    enum class Next { kCollect, kRestart, kEnd };

    while (state.running.load()) {
        common::UniqueKernelHandle read_event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        const HANDLE directory = state.directory.load();
        if (!read_event || directory == INVALID_HANDLE_VALUE) break;
        state.read_overlapped = OVERLAPPED{};
        state.read_overlapped.hEvent = read_event.Get();

        if (!state.ReadChanges(directory, &state.read_overlapped) && GetLastError() != ERROR_IO_PENDING) {
            const DWORD error = GetLastError();
            read_event.Reset();
            if (!state.running.load() || !BackOffAfterError(state, episode, error)) break;
            episode.first_read = true;
            continue;
        }
        if (!episode.error_outstanding) {
            state.watching.store(true);
            if (episode.first_read) Deliver(state, true, {});
        }
        episode.first_read = false;

        auto cancel_read = [&] {
            state.CancelIo(directory, &state.read_overlapped);
            WaitForSingleObject(read_event.Get(), INFINITE);
        };

        Next next = Next::kCollect;
        for (;;) {
            HANDLE handles[4] = {state.stop_event.Get(), read_event.Get(), state.query_remove_event.Get(),
                                 state.oplock_event.Get()};
            const DWORD count = state.oplock_pending ? 4 : 3;
            const DWORD wait = WaitForMultipleObjects(count, handles, FALSE, kPollMs);
            if (wait == WAIT_OBJECT_0) {
                cancel_read();
                next = Next::kEnd;
                break;
            }
            if (wait == WAIT_OBJECT_0 + 1) break;
            if (wait == WAIT_OBJECT_0 + 2) {
                cancel_read();
                next = ReleaseForDeviceRemoval(state) ? Next::kRestart : Next::kEnd;
                break;
            }
            if (wait == WAIT_OBJECT_0 + 3) {
                state.oplock_pending = false;
                DWORD transferred = 0;
                if (!GetOverlappedResult(directory, &state.oplock_overlapped, &transferred, FALSE)) continue;
                const DWORD level = state.oplock_output.NewOplockLevel;
                if ((level & kOplockLevelReadHandle) == OPLOCK_LEVEL_CACHE_READ) {
                    cancel_read();
                    next = ReleaseForOplockBreak(state) ? Next::kRestart : Next::kEnd;
                    break;
                }
                if (state.oplock_output.Flags & REQUEST_OPLOCK_OUTPUT_FLAG_ACK_REQUIRED) {
                    RequestOplock(state, directory, level, REQUEST_OPLOCK_INPUT_FLAG_ACK);
                    if (state.oplock_pending) continue;
                }
                RequestOplock(state, directory, kOplockLevelReadHandle, REQUEST_OPLOCK_INPUT_FLAG_REQUEST);
                continue;
            }
            if (wait == WAIT_TIMEOUT) {
                if (state.identity_known && !IdentityMatches(state)) {
                    // Deleted, renamed away or replaced: this handle will never report the folder
                    // at the path again.
                    cancel_read();
                    state.held_old_name.clear();
                    Deliver(state, true, {});
                    next = OpenDirectory(state) ? Next::kRestart : Next::kEnd;
                    break;
                }
                if (episode.error_outstanding) {
                    Deliver(state, true, {});
                    episode.error_outstanding = false;
                }
                episode.delay_ms = kFirstBackOffMs;
                state.watching.store(true);
                continue;
            }
            // A failed wait: take the read back and let its result decide.
            cancel_read();
            break;
        }
        if (next == Next::kEnd) break;
        if (next == Next::kRestart) {
            episode.first_read = true;
            continue;
        }

        DWORD bytes = 0;
        BOOL ok = GetOverlappedResult(directory, &state.read_overlapped, &bytes, FALSE);
        DWORD error = ok ? ERROR_SUCCESS : GetLastError();
        read_event.Reset();
        if (!state.running.load()) break;
        if (!ok && error == ERROR_NOTIFY_ENUM_DIR) {
            // Windows completes an overflowed read with this informational status as a success of
            // zero bytes; Wine turns the same status into a failed read. Both mean the same overflow.
            ok = TRUE;
            bytes = 0;
        }
        if (!ok) {
            if (!BackOffAfterError(state, episode, error)) break;
            episode.first_read = true;
            continue;
        }
        if (episode.error_outstanding) {
            Deliver(state, true, {});
            episode.error_outstanding = false;
        }
        episode.delay_ms = kFirstBackOffMs;
        state.watching.store(true);
        if (bytes == 0) {
            // The system's change buffer overflowed: what changed is unknown, so the folder is re-read.
            state.held_old_name.clear();
            Deliver(state, true, {});
        } else {
            const DWORD valid = std::min<DWORD>(bytes, kChangeBufferBytes);
            Deliver(state, false, ParseNotifyRecords(state.buffer.data(), valid, state.recursive, state.held_old_name));
        }
    }
    Finish(state);
}

}  // namespace quorl::fs
