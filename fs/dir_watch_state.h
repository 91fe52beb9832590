#pragma once

// The record that a DirWatch and its thread share. Only the watch code and its tests include this.

#include <windows.h>
#include <winioctl.h>
#include <cfgmgr32.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>

#include "common/unique_handle.h"
#include "fs/dir_watch.h"

namespace quorl::fs {

// Ends a configuration-manager registration; the function is looked up at run time because not every
// system exports it.
void UnregisterCmNotification(HCMNOTIFICATION notification) noexcept;

struct CmNotificationTraits {
    using Type = HCMNOTIFICATION;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept { UnregisterCmNotification(h); }
};
using UniqueCmNotification = common::UniqueHandle<CmNotificationTraits>;

// The change records of one read. DWORD elements keep the records DWORD-aligned as the system needs.
constexpr DWORD kChangeBufferBytes = 65536;

struct DirWatch::State {
    explicit State(DirWatchEnvironment environment);
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    std::wstring path;
    bool recursive = false;
    Callback callback;
    // Held around every call of the callback and around emptying it.
    std::mutex mutex;
    // Exchanged atomically: the owner's last reference may close it while the thread swaps it.
    std::atomic<HANDLE> directory{INVALID_HANDLE_VALUE};
    common::UniqueKernelHandle stop_event;
    std::atomic<bool> running{true};
    std::atomic<bool> watching{false};
    // Set while the thread opens the folder and reads its identity, the calls that wait on a server
    // that stopped answering; `left_open` is signalled each time it comes out of them.
    std::atomic<bool> in_open{false};
    common::UniqueKernelHandle left_open;
    OVERLAPPED read_overlapped{};
    BY_HANDLE_FILE_INFORMATION identity{};
    bool identity_known = false;
    std::wstring held_old_name;
    std::array<DWORD, kChangeBufferBytes / sizeof(DWORD)> buffer{};
    common::UniqueKernelHandle oplock_event;
    OVERLAPPED oplock_overlapped{};
    REQUEST_OPLOCK_OUTPUT_BUFFER oplock_output{};
    bool oplock_pending = false;
    UniqueCmNotification device_notification;
    common::UniqueKernelHandle query_remove_event;
    common::UniqueKernelHandle released_event;
    common::UniqueKernelHandle settled_event;

    DirWatchEnvironment environment;

    bool HasDeviceEvents() const { return query_remove_event && released_event && settled_event; }
    // The real calls unless the environment replaced them.
    BOOL ReadChanges(HANDLE dir, OVERLAPPED* overlapped);
    BOOL IssueOplockRequest(HANDLE dir, const REQUEST_OPLOCK_INPUT_BUFFER& input);
    void CancelIo(HANDLE handle, OVERLAPPED* overlapped);
    DWORD WaitForStop(DWORD milliseconds);
    common::UniqueFile OpenFolder();
};

// Oplocks and device notifications only make sense for a folder on a local volume in extended form.
bool IsLocalExtendedPath(const std::wstring& path);

// Opens a folder the way a watch does: for listing, sharing everything, overlapped.
common::UniqueFile OpenWatchedFolder(const std::wstring& path);

}  // namespace quorl::fs
