// The notification-area icon against the shell's own notification area (Wine's tray under Xvfb):
// whether the icon is there is asked from the shell, not from the icon's flags.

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

// Follows the icon through its two ways out of the shell. SetShown(false) can be undone with
// SetShown(true), while Remove ends the icon's life with its window.
TEST_F(TrayIconTest, TheIconIsAddedAndRemovedInTheShell) {
    ASSERT_TRUE(Icon().SetShown(true));
    EXPECT_TRUE(Icon().present);
    EXPECT_TRUE(ShellHasIcon(window_));
    // Asking for a state the icon already has must report success, so a caller need not look at
    // present first.
    EXPECT_TRUE(Icon().SetShown(true)) << "already there";
    EXPECT_TRUE(Icon().SetShown(false));
    EXPECT_FALSE(ShellHasIcon(window_));
    ASSERT_TRUE(Icon().SetShown(true));
    // Remove does more than hide: it also drops ownerWindow and revealCallback. A later
    // SetShown(true) then fails, and a click that still arrives is answered with
    // kTrayCallbackIgnored.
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
    // Asserted first, because ReAdd would prove nothing if the shell still had the icon.
    ASSERT_FALSE(ShellHasIcon(window_));
    Icon().ReAdd();
    EXPECT_TRUE(ShellHasIcon(window_)) << "a wanted icon comes back";
    EXPECT_TRUE(Icon().present);

    Icon().SetShown(false);
    Icon().ReAdd();
    EXPECT_FALSE(ShellHasIcon(window_)) << "an icon that was hidden stays away";
    EXPECT_FALSE(Icon().present);
    const UINT message = TaskbarCreatedMessage();
    // RegisterWindowMessageW returns 0 on failure and the same number for the same text otherwise.
    // Without the check against 0, two failed registrations would compare equal.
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
        // The second argument says whether the window is hidden. A visible window wants the icon
        // in mode 0 alone, a hidden one in modes 0 and 1.
        EXPECT_EQ(WantsTrayIcon(*state_, false), row.mode == 0) << row.name;
        EXPECT_EQ(WantsTrayIcon(*state_, true), row.mode != 2) << row.name;

        ShowWindow(window_, SW_SHOW);
        // With the program kept running, the close request hides the window and must not destroy
        // it. The next check is an ASSERT because the rest of the loop goes on using the handle.
        HandleCloseRequest(*state_);
        ASSERT_TRUE(IsWindow(window_)) << row.name;
        EXPECT_FALSE(IsWindowVisible(window_)) << row.name;
        EXPECT_EQ(ShellHasIcon(window_), row.whileHidden) << row.name;

        RevealWindow(*state_);
        EXPECT_TRUE(IsWindowVisible(window_)) << row.name;
        EXPECT_FALSE(state_->closedToTray) << row.name << ": the reveal takes the flag";
        EXPECT_EQ(ShellHasIcon(window_), row.afterReveal) << row.name;
        // The icon and the endpoint are put back for the next row: mode 0 leaves the icon showing
        // after the reveal, and the endpoint is published anew at the top of the loop.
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
    // Reveal uses up restoreMaximized, so a later hide from another state does not come back
    // maximized.
    Icon().Reveal();
    EXPECT_TRUE(IsWindowVisible(window_));
    EXPECT_TRUE(IsZoomed(window_)) << "hidden maximized, back maximized";
    EXPECT_FALSE(Icon().restoreMaximized);

    // Restored before it is minimised, since Windows brings a window that was minimised from
    // maximized back as maximized, which would mix the two halves of the test.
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
    // The fixture starts with one tab, so the one added above makes two. The reveal has to bring
    // that down to one to show that it started over.
    ASSERT_EQ(state_->tabs.tabs.size(), 2u);
    ShowWindow(window_, SW_SHOW);
    ASSERT_TRUE(CloseToTray(*state_));
    Icon().Reveal();
    ASSERT_EQ(state_->tabs.tabs.size(), 1u) << "one tab at the home folder";
    ASSERT_NE(state_->activePane, nullptr);
    EXPECT_EQ(state_->activePane->path, L"\\\\?\\C:\\Home");

    // With another start setting the window shows what it showed.
    state_->settings.startup_open = 0;
    // The first half left one tab. With this one there are two again, and both must outlast the
    // reveal.
    state_->tabs.tabs.push_back(std::make_unique<app::LayoutTab>());
    state_->tabs.tabs.back()->panes.push_back(std::make_unique<app::Pane>());
    ASSERT_TRUE(CloseToTray(*state_));
    Icon().Reveal();
    EXPECT_EQ(state_->tabs.tabs.size(), 2u);
}

TEST_F(TrayIconTest, TheFirstWindowShowsTheIconAsItsModeSaysFromTheStart) {
    const struct {
        const char* name;
        bool keepRunning;
        int32_t mode;
        bool iconAtStart;
    } rows[] = {
        {"mode 0 shows the icon with the window", true, 0, true},
        {"mode 1 waits until the window hides", true, 1, false},
        {"mode 2 never shows it", true, 2, false},
        {"without keeping the program running there is no icon", false, 0, false},
    };
    state_->settings.start_in_tray = false;
    for (const auto& row : rows) {
        state_->settings.keep_running_on_close = row.keepRunning;
        state_->settings.notify_icon_mode = row.mode;
        // Hidden at the start of each row, so that a visible window afterwards is the work of
        // ShowFirstWindow and not left over from the row before.
        ShowWindow(window_, SW_HIDE);
        EXPECT_FALSE(ShowFirstWindow(*state_, window_, SW_SHOWNORMAL, false)) << row.name;
        EXPECT_TRUE(IsWindowVisible(window_)) << row.name;
        EXPECT_EQ(ShellHasIcon(window_), row.iconAtStart) << row.name;
        EXPECT_EQ(Icon().wanted, row.iconAtStart) << row.name << ": a restarted shell gets it back alike";
        // Mode 0 leaves the icon in the shell, where the mode 1 row would find it and fail.
        Icon().SetShown(false);
    }
}

}  // namespace
}  // namespace quorl
