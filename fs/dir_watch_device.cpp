// Device removal: a watch registers for configuration-manager notifications on its folder handle so
// that it can let go of the folder when the user ejects the drive, and picks it up again afterwards.

#include <windows.h>
#include <cfgmgr32.h>

#include "fs/device_notifications.h"
#include "fs/dir_watch.h"
#include "fs/dir_watch_state.h"

namespace quorl::fs {

namespace {

// The system asks for the handle within this time, else it reports the drive as in use.
constexpr DWORD kQueryRemoveReleaseMs = 5000;
// How long a watch stays away from a device whose removal never settles.
constexpr DWORD kDeviceSettleMs = 60000;

}  // namespace

void UnregisterCmNotification(HCMNOTIFICATION notification) noexcept {
    if (notification != nullptr && DeviceNotifications().unregister_notification != nullptr) {
        DeviceNotifications().unregister_notification(notification);
    }
}

void DirWatch::RegisterDeviceNotification(State& state, HANDLE directory) {
    static_assert(sizeof(CM_NOTIFY_FILTER) == 416);
    ResetEvent(state.query_remove_event.Get());
    ResetEvent(state.settled_event.Get());
    if (DeviceNotifications().register_notification == nullptr) return;
    CM_NOTIFY_FILTER filter{};
    filter.cbSize = sizeof(CM_NOTIFY_FILTER);
    filter.Flags = 0;
    filter.FilterType = CM_NOTIFY_FILTER_TYPE_DEVICEHANDLE;
    filter.u.DeviceHandle.hTarget = directory;
    HCMNOTIFICATION notification = nullptr;
    const CONFIGRET result =
        DeviceNotifications().register_notification(&filter, &state, &DirWatch::OnDeviceNotification, &notification);
    if (result == CR_SUCCESS) {
        state.device_notification.Reset(notification);
    }
}

void DirWatch::UnregisterDeviceNotification(State& state) {
    if (!state.device_notification) return;
    // A device callback waiting for the release returns now instead of holding up the unregistration.
    SetEvent(state.released_event.Get());
    state.device_notification.Reset();
}

DWORD CALLBACK DirWatch::OnDeviceNotification(HCMNOTIFICATION, void* context, CM_NOTIFY_ACTION action,
                                              CM_NOTIFY_EVENT_DATA*, DWORD) {
    auto* state = static_cast<State*>(context);
    if (state == nullptr) return ERROR_SUCCESS;
    switch (action) {
        case CM_NOTIFY_ACTION_DEVICEQUERYREMOVE:
            ResetEvent(state->released_event.Get());
            SetEvent(state->query_remove_event.Get());
            WaitForSingleObject(state->released_event.Get(), kQueryRemoveReleaseMs);
            break;
        case CM_NOTIFY_ACTION_DEVICEQUERYREMOVEFAILED:
        case CM_NOTIFY_ACTION_DEVICEREMOVEPENDING:
        case CM_NOTIFY_ACTION_DEVICEREMOVECOMPLETE:
            SetEvent(state->settled_event.Get());
            break;
        default:
            break;
    }
    return ERROR_SUCCESS;
}

bool DirWatch::ReleaseForDeviceRemoval(State& state) {
    state.watching.store(false);
    state.held_old_name.clear();
    const HANDLE old = state.directory.exchange(INVALID_HANDLE_VALUE);
    if (state.oplock_pending) {
        state.CancelIo(old, &state.oplock_overlapped);
        WaitForSingleObject(state.oplock_event.Get(), INFINITE);
        state.oplock_pending = false;
    }
    { common::UniqueFile closing(old); }
    SetEvent(state.released_event.Get());
    HANDLE handles[2] = {state.stop_event.Get(), state.settled_event.Get()};
    const DWORD wait = WaitForMultipleObjects(2, handles, FALSE, kDeviceSettleMs);
    if (wait == WAIT_OBJECT_0 || !state.running.load()) return false;
    // Settled or given up waiting: while the device is gone the reopen keeps trying once a second.
    return OpenDirectory(state);
}

}  // namespace quorl::fs
