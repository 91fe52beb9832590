#pragma once

// A main window with its notification-area icon against the shell's own notification area (Wine's
// tray under Xvfb), and the questions the tests ask the shell: whether the icon is there is asked
// from the shell, not from the icon's flags.

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "app/window/app_state.h"
#include "app/window/tray_icon.h"
#include "tests/app/session_test_support.h"
#include "tests/support/message_pump.h"

namespace quorl::test {

// True when the shell holds an icon of this window with the icon's id: only then can it be
// modified.
inline bool ShellHasIcon(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = kTrayIconId;
    data.uFlags = NIF_TIP;
    wcscpy_s(data.szTip, L"Quorl");
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// What a restarted shell does to the icon: it is gone.
inline void ShellForgetsIcon(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = kTrayIconId;
    Shell_NotifyIconW(NIM_DELETE, &data);
}

class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The session's desktop process makes the notification area as it starts, which on a loaded
        // machine may still be under way when the first program of the session runs.
        ASSERT_TRUE(PumpMessagesUntil([] { return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr; }, 30000))
            << "the tests need the shell's notification area";
        state_ = &windows_.Add(L"owner");
        window_ = state_->hwnd;
        state_->trayIcon.Attach(window_, GetModuleHandleW(nullptr), nullptr);
        InstallTrayRevealHook(*state_);
    }

    void TearDown() override {
        if (state_ != nullptr) state_->trayIcon.Remove();
    }

    TrayIcon& Icon() { return state_->trayIcon; }

    SessionWindows windows_;
    AppState* state_ = nullptr;
    HWND window_ = nullptr;
};

inline BOOL WINAPI RefusingShell(DWORD, PNOTIFYICONDATAW) { return FALSE; }

}  // namespace quorl::test
