// The configuration manager's device notifications, looked up at run time: systems without these
// exports (Wine among them) still watch folders and read volumes, only without removal notices.

#pragma once

#include <windows.h>
#include <cfgmgr32.h>

namespace quorl::fs {

using RegisterNotificationFn = CONFIGRET(WINAPI*)(PCM_NOTIFY_FILTER, PVOID, PCM_NOTIFY_CALLBACK, PHCMNOTIFICATION);
using UnregisterNotificationFn = CONFIGRET(WINAPI*)(HCMNOTIFICATION);

// Both set, or both null when the system lacks either.
struct DeviceNotificationFunctions {
    RegisterNotificationFn register_notification = nullptr;
    UnregisterNotificationFn unregister_notification = nullptr;
};

// Looked up once. The module stays loaded for the life of the process, because detached threads
// may unregister until the very end.
const DeviceNotificationFunctions& DeviceNotifications();

}  // namespace quorl::fs
