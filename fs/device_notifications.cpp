/*
 * Looks up the register and unregister exports of cfgmgr32 on the first call and gives later
 * callers the same table. A failed load leaves both pointers null, so callers must test them.
 */
#include "fs/device_notifications.h"

namespace quorl::fs {

const DeviceNotificationFunctions& DeviceNotifications() {
    static const DeviceNotificationFunctions functions = [] {
        DeviceNotificationFunctions result;
        HMODULE module = LoadLibraryExW(L"cfgmgr32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module == nullptr) return result;
        result.register_notification = reinterpret_cast<RegisterNotificationFn>(
            reinterpret_cast<void*>(GetProcAddress(module, "CM_Register_Notification")));
        result.unregister_notification = reinterpret_cast<UnregisterNotificationFn>(
            reinterpret_cast<void*>(GetProcAddress(module, "CM_Unregister_Notification")));
        // Half a pair is dropped, since a registration that could not be undone would be useless.
        if (result.register_notification == nullptr || result.unregister_notification == nullptr) {
            result = DeviceNotificationFunctions{};
        }
        return result;
    }();
    return functions;
}

}  // namespace quorl::fs
