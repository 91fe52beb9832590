#pragma once

// The index host's message-only window as the engine's tests use it: it receives the engine's
// notifications (WM_APP + 1), and a test waits for one of a kind by pumping its queue. The wait ends
// on the message; its bound only ends a failing test.

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace quorl::index::test {

inline constexpr UINT kIndexMessage = WM_APP + 1;
inline constexpr ULONGLONG kNotificationFailureBoundMs = 30000;

class HostWindow {
public:
    HostWindow()
        : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
    ~HostWindow() {
        if (window_ != nullptr) DestroyWindow(window_);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND Get() const { return window_; }

    // Takes notifications from the queue until one of that kind arrives; false when none did within
    // the failure bound. Every notification must carry lParam 0.
    bool AwaitNotification(WPARAM kind) {
        const ULONGLONG deadline = GetTickCount64() + kNotificationFailureBoundMs;
        for (;;) {
            MSG message{};
            while (PeekMessageW(&message, window_, kIndexMessage, kIndexMessage, PM_REMOVE)) {
                EXPECT_EQ(message.lParam, 0);
                received_.push_back(message.wParam);
                if (message.wParam == kind) return true;
            }
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_POSTMESSAGE);
        }
    }

    // Takes what has arrived without waiting.
    void TakeArrived() {
        MSG message{};
        while (PeekMessageW(&message, window_, kIndexMessage, kIndexMessage, PM_REMOVE)) {
            EXPECT_EQ(message.lParam, 0);
            received_.push_back(message.wParam);
        }
    }

    // Every notification taken so far, in order.
    const std::vector<WPARAM>& Received() const { return received_; }

private:
    HWND window_;
    std::vector<WPARAM> received_;
};

}  // namespace quorl::index::test
