/*
 * Clears the stored handle and the window's user data before destruction, the handler afterwards.
 */
#include "app/host_window.h"

namespace quorl {

HostWindow::~HostWindow() {
    if (hwnd != nullptr) {
        HWND window = hwnd;
        hwnd = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    handler = nullptr;
}

}  // namespace quorl
