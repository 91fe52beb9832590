#pragma once

// The hidden host window of the process: forwarded launches, process-wide messages and system
// notifications arrive here. Built without a window; start-up creates it.

#include <windows.h>

#include <functional>

namespace quorl {

class HostWindow {
public:
    using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

    HostWindow() = default;
    // Detaches itself from the window before destroying it, so that the messages of the
    // destruction never reach a handler that is going away.
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND hwnd = nullptr;
    Handler handler;
};

}  // namespace quorl
