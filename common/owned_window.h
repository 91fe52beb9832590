#pragma once

// A top-level or popup window that a record owns: destroyed with the record.

#include <windows.h>

namespace quorl::ui {

class OwnedWindow {
public:
    OwnedWindow() = default;
    ~OwnedWindow() { Destroy(); }
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;

    // Takes over a window created elsewhere; a window held before is destroyed.
    void Adopt(HWND window) {
        Destroy();
        window_ = window;
    }
    void Destroy() {
        if (window_ != nullptr) {
            HWND window = window_;
            window_ = nullptr;
            // A window of another thread cannot be destroyed from here; closing it asks that thread.
            if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
                DestroyWindow(window);
            } else {
                PostMessageW(window, WM_CLOSE, 0, 0);
            }
        }
    }
    HWND Get() const { return window_; }

private:
    HWND window_ = nullptr;
};

}  // namespace quorl::ui
