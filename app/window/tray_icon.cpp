/*
 * Keeps one notification-area icon in step with one owner window, and decides when windows hide
 * behind it and how they return. Attach must come before the rest, since without an owner the
 * icon's methods refuse or do nothing. SetShown does the adding and deleting through Notify, and
 * tracks what is wanted apart from what the shell accepted. The free functions below apply the
 * settings: CloseToTray and ShowFirstWindow hide a window, while Reveal calls back into
 * OnTrayReveal through the installed hook. The closedToTray flag links a close with the next
 * reveal.
 */
#include "app/window/tray_icon.h"

#include <shellapi.h>

#include <cwchar>
#include <memory>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/tab_commands.h"
#include "common/unique_handle.h"
#include "core/ui_language.h"

namespace quorl {

namespace {

// The structure as this system's shell expects it, with the balloon icon at its end.
static_assert(sizeof(NOTIFYICONDATAW) == 976, "the notification-area icon is passed with cbSize 976");

constexpr int kOpenTextId = 1115;
constexpr int kExitTextId = 1678;

// Lets UniqueMenu destroy the popup menu on whichever path leaves HandleCallback.
struct MenuCloser {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuCloser>;

}  // namespace

// The shell finds the icon by window and identifier, so a delete needs neither icon nor tooltip.
// An add or modify falls back to the system's application icon when the module lacks the resource.
// The icons come from LoadIconW and are shared, so they are not destroyed here.
bool TrayIcon::Notify(DWORD command) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = notificationWindow;
    data.uID = kTrayIconId;
    data.uCallbackMessage = AppMessage::TrayIconCallback;
    if (command != NIM_DELETE) {
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.hIcon = LoadIconW(moduleInstance, MAKEINTRESOURCEW(kTrayIconResource));
        if (data.hIcon == nullptr) data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        wcsncpy_s(data.szTip, L"Quorl", _TRUNCATE);
    }
    return shellNotify(command, &data) != FALSE;
}

void TrayIcon::Attach(HWND owner_window, HINSTANCE module, HWND notification_window) {
    // The default is filled in before the comparison, so a repeated call with a null notification
    // window still counts as the same three and leaves the icon alone.
    if (notification_window == nullptr) notification_window = owner_window;
    if (owner_window == ownerWindow && module == moduleInstance && notification_window == notificationWindow) return;
    Remove();
    ownerWindow = owner_window;
    moduleInstance = module;
    notificationWindow = owner_window != nullptr ? notification_window : nullptr;
}

// The delete has to run before the fields are cleared, because Notify addresses the icon through
// notificationWindow.
void TrayIcon::Remove() {
    if (ownerWindow != nullptr) {
        wanted = false;
        if (present) {
            Notify(NIM_DELETE);
            present = false;
        }
    }
    restoreMaximized = false;
    ownerWindow = nullptr;
    notificationWindow = nullptr;
    moduleInstance = nullptr;
    // The hook speaks for the window that owned the icon, whose state may go before the icon does;
    // the next owner installs its own.
    revealCallback = nullptr;
}

bool TrayIcon::SetShown(bool show) {
    if (ownerWindow == nullptr) return false;
    // The wish is stored before the shell is asked, so when adding fails, a later ReAdd still
    // tries again.
    wanted = show;
    if (show) {
        // An icon that the shell still has from before answers NIM_ADD with a failure.
        if (!present) present = Notify(NIM_ADD) || Notify(NIM_MODIFY);
        return present;
    }
    if (present) {
        Notify(NIM_DELETE);
        present = false;
    }
    return true;
}

void TrayIcon::ReAdd() {
    // Without this reset SetShown would take the icon as still there and skip the add.
    present = false;
    if (wanted) SetShown(true);
}

void TrayIcon::HideWithIcon(bool show_icon) {
    if (ownerWindow == nullptr) return;
    SetShown(show_icon);
    ShowWindow(ownerWindow, SW_HIDE);
}

bool TrayIcon::HideToTray(bool was_maximized, bool icon_allowed) {
    if (ownerWindow == nullptr) return false;
    // With no taskbar the failed add is accepted: the wish stays set, and ReAdd adds the icon once
    // a taskbar announces itself. When the icon is not allowed, SetShown is not called at all.
    if (icon_allowed && !SetShown(true) && FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr) return false;
    restoreMaximized = was_maximized;
    ShowWindow(ownerWindow, SW_HIDE);
    return true;
}

void TrayIcon::Reveal() {
    if (ownerWindow == nullptr) return;
    // Runs only for a hidden owner, so clicking the icon of a visible window does not reset its
    // tabs.
    if (revealCallback && !IsWindowVisible(ownerWindow)) revealCallback();
    // The callback may have moved or removed the icon.
    if (ownerWindow == nullptr) return;
    // Minimised is tested first and wins over the remembered maximized state, which is then
    // cleared so that it serves one reveal only.
    const int command = IsIconic(ownerWindow) ? SW_RESTORE : restoreMaximized ? SW_SHOWMAXIMIZED : SW_SHOW;
    ShowWindow(ownerWindow, command);
    restoreMaximized = false;
    SetForegroundWindow(ownerWindow);
}

int TrayIcon::HandleCallback(LPARAM lParam) {
    if (ownerWindow == nullptr) return kTrayCallbackIgnored;
    switch (LOWORD(lParam)) {
        // A double click arrives as several of these messages. Once the first has shown the
        // window, the others just bring it forward again.
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
            Reveal();
            return kTrayCallbackHandled;
        case WM_RBUTTONUP: {
            UniqueMenu menu(CreatePopupMenu());
            if (!menu) return kTrayCallbackHandled;
            AppendMenuW(menu.get(), MF_STRING, kTrayMenuOpen, ui::LocalizedString(kOpenTextId).c_str());
            AppendMenuW(menu.get(), MF_STRING, kTrayMenuExit, ui::LocalizedString(kExitTextId).c_str());
            // The menu closes when the user clicks elsewhere only while its window is in front.
            SetForegroundWindow(notificationWindow);
            POINT cursor{};
            GetCursorPos(&cursor);
            // TPM_RETURNCMD makes the call wait and return the chosen command, or 0 when the menu
            // is dismissed, which then counts as handled without any action.
            const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                                                 cursor.x, cursor.y, 0, notificationWindow, nullptr));
            menu.reset();
            // An empty message after the menu makes the window's thread switch tasks, which
            // Windows needs for the next notification menu to open and close properly.
            PostMessageW(notificationWindow, WM_NULL, 0, 0);
            if (chosen == kTrayMenuExit) return kTrayCallbackExit;
            if (chosen == kTrayMenuOpen) Reveal();
            return kTrayCallbackHandled;
        }
        default:
            return kTrayCallbackIgnored;
    }
}

// The notification window stays as it was, so the shell's icon remains valid. The maximized state
// described the former owner and is dropped.
void TrayIcon::SetOwnerWindow(HWND window) {
    if (ownerWindow == nullptr || window == nullptr) return;
    ownerWindow = window;
    restoreMaximized = false;
}

UINT TaskbarCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(kTaskbarCreatedMessageName);
    return message;
}

// The hook holds a plain pointer to the state, so the state has to outlive it or the icon must be
// removed first.
void InstallTrayRevealHook(AppState& state) {
    AppState* window = &state;
    state.trayIcon.revealCallback = [window] { return OnTrayReveal(*window); };
}

bool OnTrayReveal(AppState& state) {
    const bool closed_to_tray = state.closedToTray;
    state.closedToTray = false;
    // The flag is already cleared here, so one close leads to at most one reset.
    if (closed_to_tray && state.settings.startup_open == 1) ResetToSingleTab(state, state.settings.home_folder);
    return state.trayIcon.SetShown(state.settings.keep_running_on_close && state.settings.notify_icon_mode == 0);
}

bool CloseToTray(AppState& state) {
    TrayIcon& icon = state.trayIcon;
    // Only the icon's owner can be hidden this way, because HideWithIcon acts on the owner and not
    // on the state's window.
    if (icon.ownerWindow != state.hwnd || state.hwnd == nullptr) return false;
    const bool show_icon = state.settings.notify_icon_mode != 2 && state.settings.keep_running_on_close;
    // Shown ahead of the hiding so that the next check sees whether the shell really took the
    // icon.
    if (show_icon) icon.SetShown(true);
    // A window hidden with no icon and no endpoint would keep the process running for good, with
    // nothing that could ever show it again.
    if (!icon.present && !state.instanceEndpoint.IsPublished()) return false;
    state.closedToTray = true;
    icon.HideWithIcon(show_icon);
    return true;
}

void RevealWindow(AppState& state) {
    const HWND owner = state.trayIcon.ownerWindow;
    if (owner != nullptr && owner != state.hwnd && state.hwnd != nullptr && IsWindow(state.hwnd)) {
        ShowWindow(state.hwnd, IsIconic(state.hwnd) ? SW_RESTORE : SW_SHOW);
        SetForegroundWindow(state.hwnd);
        return;
    }
    state.trayIcon.Reveal();
}

// The flag is cleared whatever the answer, so a second call in a row returns false.
bool TakeClosedToTrayFlag(AppState& state) {
    const bool was_set = state.closedToTray;
    state.closedToTray = false;
    return was_set && state.settings.startup_open == 1;
}

bool WantsTrayIcon(const AppState& state, bool window_hidden) {
    const app::AppSettings& settings = state.settings;
    return settings.keep_running_on_close && settings.notify_icon_mode != 2 &&
           (settings.notify_icon_mode != 1 || window_hidden);
}

// HideToTray stands last in the condition because it acts as well as answers. It hides the icon's
// owner, not the window passed in, so the icon must be attached beforehand.
bool ShowFirstWindow(AppState& state, HWND window, int show_command, bool at_sign_in) {
    if (at_sign_in && state.settings.start_in_tray &&
        state.trayIcon.HideToTray(show_command == SW_SHOWMAXIMIZED, state.settings.notify_icon_mode != 2)) {
        return true;
    }
    ShowWindow(window, show_command);
    // With "notify_icon_mode" 0 the icon stands for the running program from its start, not only
    // from the first time a window hides into the notification area.
    state.trayIcon.SetShown(WantsTrayIcon(state, false));
    return false;
}

bool HasStartupSwitch(const std::vector<std::wstring>& arguments) {
    // Starts at 1 to skip the program name; an empty list gives false.
    for (size_t index = 1; index < arguments.size(); ++index) {
        if (arguments[index] == L"--startup") return true;
    }
    return false;
}

std::wstring HomeFolderOf(const app::AppSettings& settings) { return settings.home_folder; }

std::wstring NewTabLocation(const app::AppSettings& settings, const std::wstring& current) {
    return settings.new_tab_open == 1 ? settings.home_folder : current;
}

bool RestoresPreviousState(const app::AppSettings& settings, bool force) {
    return force || settings.startup_open != 1;
}

}  // namespace quorl
