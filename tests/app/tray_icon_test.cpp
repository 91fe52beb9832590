// The notification-area icon against the shell's own notification area (Wine's tray under Xvfb):
// whether the icon is there is asked from the shell, not from the icon's flags.

#include "app/tray_icon.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_messages.h"
#include "app/app_settings.h"
#include "app/app_state.h"
#include "app/window_session.h"
#include "tests/app/session_test_support.h"

namespace quorl {
namespace {

using test::SessionWindows;

// True when the shell holds an icon of this window with the icon's id: only then can it be
// modified.
bool ShellHasIcon(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = kTrayIconId;
    data.uFlags = NIF_TIP;
    wcscpy_s(data.szTip, L"Quorl");
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// What a restarted shell does to the icon: it is gone.
void ShellForgetsIcon(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = kTrayIconId;
    Shell_NotifyIconW(NIM_DELETE, &data);
}

class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(FindWindowW(L"Shell_TrayWnd", nullptr), nullptr) << "the tests need the shell's notification area";
        state_ = &windows_.Add(L"owner");
        window_ = state_->hwnd;
        state_->trayIcon.Attach(window_, GetModuleHandleW(nullptr), nullptr);
        InstallTrayRevealHook(*state_);
    }

    void TearDown() override { state_->trayIcon.Remove(); }

    TrayIcon& Icon() { return state_->trayIcon; }

    SessionWindows windows_;
    AppState* state_ = nullptr;
    HWND window_ = nullptr;
};

TEST_F(TrayIconTest, TheIconIsAddedAndRemovedInTheShell) {
    ASSERT_TRUE(Icon().SetShown(true));
    EXPECT_TRUE(Icon().present);
    EXPECT_TRUE(ShellHasIcon(window_));
    EXPECT_TRUE(Icon().SetShown(true)) << "already there";
    EXPECT_TRUE(Icon().SetShown(false));
    EXPECT_FALSE(ShellHasIcon(window_));
    ASSERT_TRUE(Icon().SetShown(true));
    Icon().Remove();
    EXPECT_FALSE(ShellHasIcon(window_)) << "removing the icon takes it out of the shell";
    EXPECT_EQ(Icon().ownerWindow, nullptr);
    EXPECT_FALSE(static_cast<bool>(Icon().revealCallback)) << "the hook of the window that owned it goes too";
    EXPECT_FALSE(Icon().SetShown(true)) << "without an owner nothing is shown";
    EXPECT_EQ(Icon().HandleCallback(WM_LBUTTONUP), kTrayCallbackIgnored);
}

TEST_F(TrayIconTest, ARestartedShellGetsTheIconBackOnlyWhenItIsWanted) {
    ASSERT_TRUE(Icon().SetShown(true));
    ShellForgetsIcon(window_);
    ASSERT_FALSE(ShellHasIcon(window_));
    Icon().ReAdd();
    EXPECT_TRUE(ShellHasIcon(window_)) << "a wanted icon comes back";
    EXPECT_TRUE(Icon().present);

    Icon().SetShown(false);
    Icon().ReAdd();
    EXPECT_FALSE(ShellHasIcon(window_)) << "an icon that was hidden stays away";
    EXPECT_FALSE(Icon().present);
    const UINT message = TaskbarCreatedMessage();
    EXPECT_NE(message, 0u);
    EXPECT_EQ(message, RegisterWindowMessageW(L"TaskbarCreated"));
}

TEST_F(TrayIconTest, TheIconModesDecideWhenTheIconShows) {
    const struct {
        const char* name;
        bool keepRunning;
        int32_t mode;
        bool whileHidden;
        bool afterReveal;
    } rows[] = {
        {"mode 0 keeps the icon", true, 0, true, true},
        {"mode 1 shows it only while hidden", true, 1, true, false},
        {"mode 2 never shows it", true, 2, false, false},
    };
    // A later launch can find a window hidden without an icon.
    test::SessionRecorder no_writes;
    for (const auto& row : rows) {
        state_->settings.keep_running_on_close = row.keepRunning;
        state_->settings.notify_icon_mode = row.mode;
        if (!state_->instanceEndpoint.IsPublished()) test::PublishEndpoint(state_->instanceEndpoint, window_);
        EXPECT_EQ(WantsTrayIcon(*state_, false), row.mode == 0) << row.name;
        EXPECT_EQ(WantsTrayIcon(*state_, true), row.mode != 2) << row.name;

        ShowWindow(window_, SW_SHOW);
        HandleCloseRequest(*state_);
        ASSERT_TRUE(IsWindow(window_)) << row.name;
        EXPECT_FALSE(IsWindowVisible(window_)) << row.name;
        EXPECT_EQ(ShellHasIcon(window_), row.whileHidden) << row.name;

        RevealWindow(*state_);
        EXPECT_TRUE(IsWindowVisible(window_)) << row.name;
        EXPECT_FALSE(state_->closedToTray) << row.name << ": the reveal takes the flag";
        EXPECT_EQ(ShellHasIcon(window_), row.afterReveal) << row.name;
        Icon().SetShown(false);
        state_->instanceEndpoint.Close();
    }
    state_->settings.keep_running_on_close = false;
    for (int32_t mode : {0, 1, 2}) {
        state_->settings.notify_icon_mode = mode;
        EXPECT_FALSE(WantsTrayIcon(*state_, true)) << "without keeping the program running, mode " << mode;
    }
}

TEST_F(TrayIconTest, AWindowComesBackAsItWasHidden) {
    ShowWindow(window_, SW_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(window_));
    ASSERT_TRUE(Icon().HideToTray(true, true));
    EXPECT_FALSE(IsWindowVisible(window_));
    EXPECT_TRUE(ShellHasIcon(window_));
    Icon().Reveal();
    EXPECT_TRUE(IsWindowVisible(window_));
    EXPECT_TRUE(IsZoomed(window_)) << "hidden maximized, back maximized";
    EXPECT_FALSE(Icon().restoreMaximized);

    ShowWindow(window_, SW_RESTORE);
    ShowWindow(window_, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window_));
    ASSERT_TRUE(Icon().HideToTray(false, false));
    Icon().Reveal();
    EXPECT_TRUE(IsWindowVisible(window_));
    EXPECT_FALSE(IsIconic(window_)) << "hidden minimised, back restored";
}

TEST_F(TrayIconTest, ARevealAfterClosingToTheTrayStartsOverWhenTheSettingsSaySo) {
    state_->settings.keep_running_on_close = true;
    state_->settings.notify_icon_mode = 0;
    state_->settings.startup_open = 1;
    state_->settings.home_folder = L"C:\\Home";
    state_->tabs.tabs.push_back(std::make_unique<app::LayoutTab>());
    state_->tabs.tabs.back()->panes.push_back(std::make_unique<app::Pane>());
    ASSERT_EQ(state_->tabs.tabs.size(), 2u);
    ShowWindow(window_, SW_SHOW);
    ASSERT_TRUE(CloseToTray(*state_));
    Icon().Reveal();
    ASSERT_EQ(state_->tabs.tabs.size(), 1u) << "one tab at the home folder";
    ASSERT_NE(state_->activePane, nullptr);
    EXPECT_EQ(state_->activePane->path, L"\\\\?\\C:\\Home");

    // With another start setting the window shows what it showed.
    state_->settings.startup_open = 0;
    state_->tabs.tabs.push_back(std::make_unique<app::LayoutTab>());
    state_->tabs.tabs.back()->panes.push_back(std::make_unique<app::Pane>());
    ASSERT_TRUE(CloseToTray(*state_));
    Icon().Reveal();
    EXPECT_EQ(state_->tabs.tabs.size(), 2u);
}

BOOL WINAPI RefusingShell(DWORD, PNOTIFYICONDATAW) { return FALSE; }

TEST_F(TrayIconTest, HidingIntoTheTrayIsRefusedWhenTheIconCannotBeAdded) {
    Icon().shellNotify = &RefusingShell;
    ShowWindow(window_, SW_SHOW);
    EXPECT_FALSE(Icon().HideToTray(false, true)) << "a taskbar exists, so the window could not be found again";
    EXPECT_TRUE(IsWindowVisible(window_)) << "the window is left as it was";
    EXPECT_FALSE(Icon().present);
    EXPECT_TRUE(Icon().HideToTray(false, false)) << "without the icon allowed the window hides anyway";
    EXPECT_FALSE(IsWindowVisible(window_));
    Icon().shellNotify = &Shell_NotifyIconW;
}

TEST_F(TrayIconTest, TheLastWindowClosesIntoTheTrayOnlyWhenItsIconWasAdded) {
    state_->settings.keep_running_on_close = true;
    state_->settings.notify_icon_mode = 0;
    ASSERT_FALSE(state_->instanceEndpoint.IsPublished());
    // The shell refuses the icon and no endpoint is published: nothing could show the window again.
    Icon().shellNotify = &RefusingShell;
    HandleCloseRequest(*state_);
    EXPECT_FALSE(IsWindow(window_)) << "closed as with the setting off";
    Icon().shellNotify = &Shell_NotifyIconW;

    AppState& next = windows_.Add(L"next");
    Icon().Attach(next.hwnd, GetModuleHandleW(nullptr), nullptr);
    InstallTrayRevealHook(next);
    ShowWindow(next.hwnd, SW_SHOW);
    HandleCloseRequest(next);
    ASSERT_TRUE(IsWindow(next.hwnd));
    EXPECT_FALSE(IsWindowVisible(next.hwnd));
    EXPECT_TRUE(ShellHasIcon(next.hwnd)) << "the icon brings it back";
}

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

void CALLBACK PressMenuKeys(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    for (WPARAM key : g_menuKeys) {
        PostMessageW(g_menuKeysTarget, WM_KEYDOWN, key, 0);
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
        ASSERT_NE(SetTimer(nullptr, 0, 200, &PressMenuKeys), 0u);
        EXPECT_EQ(Icon().HandleCallback(MAKELPARAM(WM_RBUTTONUP, 0)), menu.answer) << menu.name;
    }
    EXPECT_TRUE(IsWindow(window_));
}

}  // namespace
}  // namespace quorl
