// Hiding into the notification area against the shell's own notification area: refused when the
// icon cannot be added, the first window at sign-in, the last window's close, and the icon's clicks
// and menu. Apart from the other icon tests because under Wine every hide waits for a window
// manager.

#include "app/window/tray_icon.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/settings/app_settings.h"
#include "app/window/app_state.h"
#include "app/window/window_session.h"
#include "tests/app/session_test_support.h"
#include "tests/app/window/tray_icon_fixture.h"

namespace quorl {
namespace {

using test::RefusingShell;
using test::SessionWindows;
using test::ShellForgetsIcon;
using test::ShellHasIcon;
using test::TrayIconTest;

// Drives the icon and the window code around it, then asks both the window and the shell what
// became of them. A hide may succeed only if the window can be brought back, so tests swap the
// icon's shellNotify for a stub that fails every call and put the real function back afterwards.
// The same rule is followed through a direct hide, the first window's start and the last window's
// close. The remaining tests cover the sign-in and start-up helpers, which need no window, and the
// icon's clicks and menu.
TEST_F(TrayIconTest, HidingIntoTheTrayIsRefusedWhenTheIconCannotBeAdded) {
    Icon().shellNotify = &RefusingShell;
    ShowWindow(window_, SW_SHOW);
    EXPECT_FALSE(Icon().HideToTray(false, true)) << "a taskbar exists, so the window could not be found again";
    EXPECT_TRUE(IsWindowVisible(window_)) << "the window is left as it was";
    EXPECT_FALSE(Icon().present);
    EXPECT_TRUE(Icon().HideToTray(false, false)) << "without the icon allowed the window hides anyway";
    EXPECT_FALSE(IsWindowVisible(window_));
    // The fixture's teardown still calls Remove on this icon, so the stub must not stay in place.
    Icon().shellNotify = &Shell_NotifyIconW;
}

// ShowFirstWindow returns true when the window stayed hidden. The last row has the same settings
// as the third and differs only in the refusing shell, which turns a hidden start into a shown
// one.
TEST_F(TrayIconTest, TheFirstWindowStartsInTheTrayOnlyWhenLaunchedAtSignInWithTheSettingOn) {
    const struct {
        const char* name;
        bool atSignIn;
        bool startInTray;
        int32_t mode;
        bool refusingShell;
        bool hidden;
        bool icon;
    } rows[] = {
        {"an ordinary launch shows the window", false, true, 0, false, false, false},
        {"at sign-in with the setting off", true, false, 0, false, false, false},
        {"at sign-in with the setting on: hidden with its icon", true, true, 0, false, true, true},
        {"icon mode 2: hidden without an icon", true, true, 2, false, true, false},
        {"the icon cannot be added while a taskbar exists: shown", true, true, 0, true, false, false},
    };
    for (const auto& row : rows) {
        // Each row starts from a hidden window, so a visible one afterwards was shown by
        // ShowFirstWindow.
        ShowWindow(window_, SW_HIDE);
        state_->settings.start_in_tray = row.startInTray;
        state_->settings.notify_icon_mode = row.mode;
        if (row.refusingShell) Icon().shellNotify = &RefusingShell;
        EXPECT_EQ(ShowFirstWindow(*state_, window_, SW_SHOWNORMAL, row.atSignIn), row.hidden) << row.name;
        EXPECT_EQ(IsWindowVisible(window_) != FALSE, !row.hidden) << row.name;
        EXPECT_EQ(Icon().present, row.icon) << row.name;
        // The icon's own flag and the shell's answer are checked apart, because the flag alone
        // could claim an icon the shell does not hold.
        EXPECT_EQ(ShellHasIcon(window_), row.icon) << row.name;
        // Rows share one icon: the real function returns first, then the icon is taken away, so
        // neither carries over into the next row.
        Icon().shellNotify = &Shell_NotifyIconW;
        Icon().SetShown(false);
    }
    // A window that would open maximized comes back maximized.
    ShowWindow(window_, SW_HIDE);
    state_->settings.start_in_tray = true;
    state_->settings.notify_icon_mode = 0;
    ASSERT_TRUE(ShowFirstWindow(*state_, window_, SW_SHOWMAXIMIZED, true));
    Icon().Reveal();
    EXPECT_TRUE(IsWindowVisible(window_));
    EXPECT_TRUE(IsZoomed(window_));
}

TEST_F(TrayIconTest, TheLastWindowClosesIntoTheTrayOnlyWhenItsIconWasAdded) {
    state_->settings.keep_running_on_close = true;
    state_->settings.notify_icon_mode = 0;
    // A published endpoint would be another way to reach the hidden window, so the refusal below
    // is only meaningful without one.
    ASSERT_FALSE(state_->instanceEndpoint.IsPublished());
    // The shell refuses the icon and no endpoint is published: nothing could show the window again.
    Icon().shellNotify = &RefusingShell;
    HandleCloseRequest(*state_);
    EXPECT_FALSE(IsWindow(window_)) << "closed as with the setting off";
    // The window is destroyed by now, but its AppState is still used here and in the teardown, so
    // it has to outlive the window.
    Icon().shellNotify = &Shell_NotifyIconW;

    // The fixture prepared only its own window, so the second one needs the same attach and reveal
    // hook before it can hide behind an icon.
    AppState& next = windows_.Add(L"next");
    Icon().Attach(next.hwnd, GetModuleHandleW(nullptr), nullptr);
    InstallTrayRevealHook(next);
    ShowWindow(next.hwnd, SW_SHOW);
    HandleCloseRequest(next);
    ASSERT_TRUE(IsWindow(next.hwnd));
    EXPECT_FALSE(IsWindowVisible(next.hwnd));
    EXPECT_TRUE(ShellHasIcon(next.hwnd)) << "the icon brings it back";
}

// The first argument is skipped as the program name, and the switch must match whole and in its
// exact letter case.
TEST(SignInTest, TheSignInHelpersReadTheCommandLineAndTheSettings) {
    const struct {
        const char* name;
        std::vector<std::wstring> arguments;
        bool startup;
    } lines[] = {
        {"the switch", {L"quorl.exe", L"--startup"}, true},
        {"the switch after a path", {L"quorl.exe", L"C:\\", L"--startup"}, true},
        {"the program name alone", {L"--startup"}, false},
        {"another letter case", {L"quorl.exe", L"--STARTUP"}, false},
        {"a longer switch", {L"quorl.exe", L"--startup-now"}, false},
    };
    for (const auto& line : lines) EXPECT_EQ(HasStartupSwitch(line.arguments), line.startup) << line.name;

    app::AppSettings settings;
    settings.home_folder = L"D:\\Home";
    EXPECT_EQ(HomeFolderOf(settings), L"D:\\Home");
    // With 1 a new tab opens the home folder; with 0 it opens the location passed in.
    settings.new_tab_open = 1;
    EXPECT_EQ(NewTabLocation(settings, L"C:\\Here"), L"D:\\Home");
    settings.new_tab_open = 0;
    EXPECT_EQ(NewTabLocation(settings, L"C:\\Here"), L"C:\\Here");
    settings.startup_open = 1;
    EXPECT_FALSE(RestoresPreviousState(settings, false));
    EXPECT_TRUE(RestoresPreviousState(settings, true)) << "a forced restore wins";
    settings.startup_open = 0;
    EXPECT_TRUE(RestoresPreviousState(settings, false));
}

// Keys for the icon's menu while it is open: the menu loop reads the keyboard messages of the
// thread whichever window they are posted to.
std::vector<WPARAM> g_menuKeys;
HWND g_menuKeysTarget = nullptr;

// A timer procedure gets no pointer from its caller, which is why keys and target are globals. The
// timer is killed first so the keys are posted once.
void CALLBACK PressMenuKeys(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    for (WPARAM key : g_menuKeys) {
        PostMessageW(g_menuKeysTarget, WM_KEYDOWN, key, 0);
        // The two top bits mark a key that was down and is now released, as in a real WM_KEYUP.
        PostMessageW(g_menuKeysTarget, WM_KEYUP, key, 0xC0000000);
    }
}

TEST_F(TrayIconTest, TheIconAnswersClicksAndItsMenu) {
    ASSERT_FALSE(IsWindowVisible(window_));
    EXPECT_EQ(Icon().HandleCallback(WM_LBUTTONUP), kTrayCallbackHandled);
    EXPECT_TRUE(IsWindowVisible(window_)) << "a click reveals the window";
    EXPECT_EQ(Icon().HandleCallback(WM_MOUSEMOVE), kTrayCallbackIgnored);

    const struct {
        const char* name;
        std::vector<WPARAM> keys;
        int answer;
    } menus[] = {
        {"Exit chosen", {VK_DOWN, VK_DOWN, VK_RETURN}, kTrayCallbackExit},
        {"menu dismissed", {VK_ESCAPE}, kTrayCallbackHandled},
    };
    for (const auto& menu : menus) {
        g_menuKeys = menu.keys;
        g_menuKeysTarget = window_;
        // Armed before the click because HandleCallback does not return until the menu closes; the
        // menu's own message loop runs the timer, 200 ms later, when the menu is up.
        ASSERT_NE(SetTimer(nullptr, 0, 200, &PressMenuKeys), 0u);
        EXPECT_EQ(Icon().HandleCallback(MAKELPARAM(WM_RBUTTONUP, 0)), menu.answer) << menu.name;
    }
    // Choosing Exit only returns an answer; closing the window is left to the caller.
    EXPECT_TRUE(IsWindow(window_));
}

}  // namespace
}  // namespace quorl
