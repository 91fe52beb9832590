// A main window listens to the clipboard for its whole life: every change of the clipboard reaches
// it and makes it draw again, so that cut marks and the paste state follow what other programs
// write.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "app/commands/clipboard_files.h"
#include "app/window/app_state.h"
#include "app/window/main_window.h"

namespace quorl {
namespace {

// What the window made of the clipboard changes it was told about.
struct ListenerLog {
    WNDPROC original = nullptr;
    int updates = 0;
    bool invalidated_after_each = true;
};
ListenerLog g_listener_log;

LRESULT CALLBACK CountingProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const LRESULT result = CallWindowProcW(g_listener_log.original, window, message, wparam, lparam);
    if (message == WM_CLIPBOARDUPDATE) {
        ++g_listener_log.updates;
        RECT update{};
        if (!GetUpdateRect(window, &update, FALSE)) g_listener_log.invalidated_after_each = false;
    }
    return result;
}

// Handles messages until the window has been told of `count` changes; false after ten seconds.
bool PumpUntilUpdates(int count) {
    const ULONGLONG until = GetTickCount64() + 10000;
    while (g_listener_log.updates < count) {
        const ULONGLONG now = GetTickCount64();
        if (now >= until) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return true;
}

TEST(ClipboardListener, EveryClipboardChangeMakesTheWindowDrawAgain) {
    RegisterMainWindowClass(GetModuleHandleW(nullptr), nullptr, nullptr);
    auto state = std::make_unique<AppState>();
    state->testInstance = true;
    state->launch.testInstance = true;
    const HWND window = CreateWindowExW(kMainWindowExStyle, kMainWindowClass, kMainWindowTitle, kMainWindowStyle, 60,
                                        60, 900, 640, nullptr, nullptr, GetModuleHandleW(nullptr), state.get());
    ASSERT_NE(window, nullptr);
    g_listener_log = ListenerLog{};
    g_listener_log.original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProcedure)));
    ASSERT_NE(g_listener_log.original, nullptr);
    // A hidden window keeps no region to draw again.
    ShowWindow(window, SW_SHOWNOACTIVATE);

    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    const int before = g_listener_log.updates;
    ValidateRect(window, nullptr);
    ASSERT_TRUE(PutTextOnClipboard(L"written by another program"));
    EXPECT_TRUE(PumpUntilUpdates(before + 1)) << "the window hears of the new text";
    ValidateRect(window, nullptr);
    ASSERT_TRUE(PutFilesOnClipboard({L"C:\\Data\\one.txt"}, true));
    EXPECT_TRUE(PumpUntilUpdates(before + 2)) << "and of the cut after it";
    EXPECT_TRUE(g_listener_log.invalidated_after_each) << "each change leaves the window to be drawn again";

    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_listener_log.original));
    DestroyWindow(window);
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    state.reset();
}

}  // namespace
}  // namespace quorl
