// The lifecycle rules as the main window procedure runs them on real main windows: the icon
// follows the windows, a closed further window is remembered and reopened, and a system change
// reaches the window's state.

#include <windows.h>
#include <dbt.h>

#include <gtest/gtest.h>

#include <memory>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/window/main_window.h"
#include "app/window/window_registry.h"
#include "tests/app/session_test_support.h"
#include "tests/app/sidebar_load_probe.h"

namespace quorl {
namespace {

// Drives one test through real windows on the calling thread: a first window built on a state the
// test holds, and a further one opened from it. Messages go out with SendMessageW, which returns
// only after the window procedure has handled them, so each expectation can read the shared state
// straight away. The helper drains the thread's queue at the end and drops WM_QUIT without
// dispatching it.
void Pump() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message != WM_QUIT) DispatchMessageW(&message);
    }
}

TEST(MainWindowLifecycleTest, TheIconFollowsTheWindowsAndAClosedWindowComesBack) {
    test::SaveFilesKeeper keeper;
    RegisterMainWindowClass(GetModuleHandleW(nullptr), nullptr, nullptr);
    // The test keeps ownership and hands the window a raw pointer as its creation parameter, so
    // the state has to outlive the window.
    auto first = std::make_unique<AppState>();
    first->testInstance = true;
    first->launch.testInstance = true;
    const HWND own = CreateWindowExW(kMainWindowExStyle, kMainWindowClass, kMainWindowTitle, kMainWindowStyle, 40, 40,
                                     800, 600, nullptr, nullptr, GetModuleHandleW(nullptr), first.get());
    ASSERT_NE(own, nullptr);
    // A reference into the first window's state: it stays readable after that window is destroyed,
    // until the state is reset.
    TrayIcon& icon = first->trayIcon;
    EXPECT_EQ(icon.ownerWindow, own) << "the first window owns the icon";
    EXPECT_EQ(icon.notificationWindow, own) << "without a host window the icon reports to its owner";
    EXPECT_TRUE(static_cast<bool>(icon.revealCallback));

    NewWindowRequest request;
    request.start_path = L"C:\\Windows";
    const HWND further = CreateBrowserWindow(*first, request);
    ASSERT_NE(further, nullptr);
    SendMessageW(further, AppMessage::TrayIconCallback, kTrayIconId, WM_MOUSEMOVE);
    EXPECT_EQ(icon.ownerWindow, further) << "the window that receives the icon's message takes the icon";

    SendMessageW(further, WM_CLOSE, 0, 0);
    ASSERT_FALSE(IsWindow(further));
    EXPECT_EQ(icon.ownerWindow, own) << "the icon moves to the window that remains";
    ASSERT_EQ(first->shared.closedWindows.size(), 1u);
    // The title is the last part of the start path: C:\Windows gives "Windows".
    EXPECT_EQ(first->shared.closedWindows.back().title, L"Windows");
    ASSERT_TRUE(test::ShowsClosedWindowNotice(*first));
    EXPECT_EQ(first->toast.message, L"Windows");

    SendMessageW(own, AppMessage::ReopenClosedWindow, 0, 0);
    EXPECT_TRUE(first->shared.closedWindows.empty());
    EXPECT_FALSE(test::ShowsClosedWindowNotice(*first));
    AppState* reopened = FrontWindow();
    ASSERT_NE(reopened, nullptr);
    ASSERT_NE(reopened, first.get());
    ASSERT_NE(reopened->activePane, nullptr);
    EXPECT_EQ(reopened->activePane->path, L"\\\\?\\C:\\Windows");

    test::HoldSidebarLoad(first->shared.sidebarLoad);
    SendMessageW(own, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    EXPECT_EQ(test::AskedSidebarLoad(first->shared.sidebarLoad), 2)
        << "without a host window the main window applies the change";

    // The reopened window goes first, since the icon would otherwise move to it and its owner
    // would not become null.
    CloseExtraWindows();
    DestroyWindow(own);
    EXPECT_EQ(icon.ownerWindow, nullptr) << "the last window takes the icon away";
    // Messages still queued are dispatched while the state exists; only then is it freed.
    Pump();
    first.reset();
}

}  // namespace
}  // namespace quorl
