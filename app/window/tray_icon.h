#pragma once

// The notification-area icon of the process, the hiding of a main window into the notification
// area and its return, and the helpers of the launch at sign-in.
//
// The icon belongs to one main window at a time, its owner: the window that it hides and reveals.
// Its callback messages go to the notification window, the host window when there is one (so they
// reach whichever window is in front), else the owner. UI thread only.

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorl::app {
struct AppSettings;
}

namespace quorl {

// The icon's identifier towards the shell and the icon resource it shows.
inline constexpr UINT kTrayIconId = 1;
inline constexpr int kTrayIconResource = 101;
// Commands of the icon's menu.
inline constexpr UINT kTrayMenuOpen = 1;
inline constexpr UINT kTrayMenuExit = 2;
// Answers of TrayIcon::HandleCallback.
inline constexpr int kTrayCallbackIgnored = 0;
inline constexpr int kTrayCallbackHandled = 1;
inline constexpr int kTrayCallbackExit = 2;

class TrayIcon {
public:
    // Run before a hidden owner is shown again; its answer is not needed by the reveal itself.
    using RevealCallback = std::function<bool()>;

    TrayIcon() = default;
    // Takes the icon out of the notification area, so that no dead icon stays behind.
    ~TrayIcon() { Remove(); }
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Gives the icon an owner; the notification window defaults to the owner. Attaching the same
    // three again changes nothing; anything else removes the icon first.
    void Attach(HWND owner_window, HINSTANCE module, HWND notification_window);
    // Removes the icon from the shell and forgets owner, notification window, module and reveal
    // callback.
    void Remove();
    // Shows or hides the icon and remembers the wish for a restarted shell. Without an owner false;
    // showing is true when the icon is in the notification area afterwards.
    bool SetShown(bool show);
    // The shell restarted ("TaskbarCreated") and has no icon: it is added again when it is wanted.
    void ReAdd();
    // Shows or hides the icon, then hides the owner.
    void HideWithIcon(bool show_icon);
    // Hides the owner into the notification area, remembering whether it was maximized. Refused
    // (false, window unchanged) without an owner, or when the icon is allowed but cannot be added
    // while a taskbar exists, because the window could then not be found again.
    bool HideToTray(bool was_maximized, bool icon_allowed);
    // Shows the owner again (restored when minimised, maximized when it was hidden maximized) and
    // brings it to the foreground; a hidden owner runs the reveal callback first.
    void Reveal();
    // The icon's callback message (lParam of AppMessage::TrayIconCallback): a left click reveals
    // (1), a right click shows the Open / Exit menu (2 for Exit, else 1), anything else is not ours
    // (0). Without an owner 0.
    int HandleCallback(LPARAM lParam);
    // Moves the icon to another window without re-adding it; nothing without an owner or for null.
    void SetOwnerWindow(HWND window);

    HWND ownerWindow = nullptr;
    HWND notificationWindow = nullptr;
    HINSTANCE moduleInstance = nullptr;
    // The icon is in the notification area now.
    bool present = false;
    // The icon should be shown, also after a shell restart.
    bool wanted = false;
    // The owner was maximized when it was hidden.
    bool restoreMaximized = false;
    RevealCallback revealCallback;
    // The shell's notification-area call; a test puts a shell in its place that refuses icons.
    using ShellNotify = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAW);
    ShellNotify shellNotify = &Shell_NotifyIconW;

private:
    bool Notify(DWORD command) const;
};

// The id of the registered message "TaskbarCreated", registered once per process.
UINT TaskbarCreatedMessage();

class AppState;

// Makes OnTrayReveal of this window the icon's reveal callback.
void InstallTrayRevealHook(AppState& state);
// Before a hidden window shows again: a window closed to the tray with "startup_open" 1 starts
// over at the home folder, and the icon stays only when "keep_running_on_close" is on and
// "notify_icon_mode" is 0. The answer of SetShown.
bool OnTrayReveal(AppState& state);
// The close button with "keep_running_on_close" on: hides the window into the notification area,
// with the icon unless "notify_icon_mode" is 2. The window is hidden only when it can come back:
// the icon is in the notification area, or the instance endpoint is published so that the next
// launch reveals the window. Otherwise nothing changes and the answer is false, and the caller
// closes the window as if the setting were off.
bool CloseToTray(AppState& state);
// Brings a window back: another window than the icon's owner is restored or shown and put in the
// foreground; the owner is revealed through the icon.
void RevealWindow(AppState& state);
// Takes the window's closed-to-tray flag; true when it was set and "startup_open" is 1.
bool TakeClosedToTrayFlag(AppState& state);
// Whether the icon shows for a window: "keep_running_on_close" on, "notify_icon_mode" not 2, and
// with mode 1 only while the window is hidden.
bool WantsTrayIcon(const AppState& state, bool window_hidden);

// Shows the first window of a primary instance: a launch at sign-in ("--startup") with
// "start_in_tray" on hides it into the notification area instead (maximized again when it comes
// back, if the show command maximizes it; the icon allowed unless "notify_icon_mode" is 2). When
// that is refused, and in every other launch, the window is shown with the show command and the icon
// shows or not as WantsTrayIcon says for a shown window. True when it was hidden into the
// notification area.
bool ShowFirstWindow(AppState& state, HWND window, int show_command, bool at_sign_in);

// Launch at sign-in.
// True when an argument after the program name is exactly "--startup".
bool HasStartupSwitch(const std::vector<std::wstring>& arguments);
std::wstring HomeFolderOf(const app::AppSettings& settings);
// Where a new tab starts: the home folder when "new_tab_open" is 1, else the current location.
std::wstring NewTabLocation(const app::AppSettings& settings, const std::wstring& current);
// True when the previous windows and tabs are restored: when forced or "startup_open" is not 1.
bool RestoresPreviousState(const app::AppSettings& settings, bool force);

}  // namespace quorl
