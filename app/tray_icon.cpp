#include "app/tray_icon.h"

#include <shellapi.h>

namespace quorl {

TrayIcon::~TrayIcon() {
    if (added) {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof(data);
        data.hWnd = ownerWindow;
        data.uID = iconId;
        Shell_NotifyIconW(NIM_DELETE, &data);
        added = false;
    }
}

}  // namespace quorl
