#include "app/tray_icon.h"

#include <shellapi.h>

#include "app/app_state.h"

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

void TrayIcon::ReAdd() {
    // Nothing adds the icon yet, so a new shell has nothing to get back.
    added = false;
}

void TrayIcon::SetOwnerWindow(HWND window) {
    if (ownerWindow == nullptr || window == nullptr) return;
    ownerWindow = window;
    // The new owner was never hidden by the icon, so it has no maximized state to come back to.
    restoreMaximized = false;
}

void RevealWindow(AppState& state) {
    if (state.hwnd == nullptr) return;
    if (!IsWindowVisible(state.hwnd)) ShowWindow(state.hwnd, SW_SHOW);
    if (IsIconic(state.hwnd)) ShowWindow(state.hwnd, SW_RESTORE);
    SetForegroundWindow(state.hwnd);
}

}  // namespace quorl
