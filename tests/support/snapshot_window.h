#pragma once

// A window of the test's own for the settings workers: it counts the snapshot messages that reach it
// and keeps the last duplicate-drive list posted to it, so a test waits on what a worker posts.

#include <windows.h>

#include <functional>
#include <memory>

#include "app/window/app_messages.h"
#include "app/file_tools/duplicate_finder.h"
#include "common/owned_payload.h"
#include "tests/support/message_pump.h"

namespace quorl::test {

class SnapshotWindow {
public:
    SnapshotWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &SnapshotWindow::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlTestSnapshotWindow";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, this);
    }
    ~SnapshotWindow() { DestroyWindow(window_); }
    SnapshotWindow(const SnapshotWindow&) = delete;
    SnapshotWindow& operator=(const SnapshotWindow&) = delete;

    HWND Handle() const { return window_; }

    // Handles this thread's messages until `condition` holds, for at most `timeout_ms`.
    bool PumpUntil(const std::function<bool()>& condition, ULONGLONG timeout_ms = 10000) {
        return PumpMessagesUntil(condition, timeout_ms);
    }
    // Waits for a snapshot message, for at most five seconds.
    bool WaitForSnapshot() { return PumpUntil([this] { return snapshots > 0; }, 5000); }

    int snapshots = 0;
    std::unique_ptr<DuplicateDriveList> drives;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_NCCREATE) {
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
        }
        auto* self = reinterpret_cast<SnapshotWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && message == AppMessage::SettingsSnapshotReady) ++self->snapshots;
        if (self != nullptr && message == AppMessage::DuplicateScanProgress) {
            self->drives = TakeOwnedPayload<DuplicateDriveList>(message, lparam);
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
    HWND window_ = nullptr;
};

}  // namespace quorl::test
