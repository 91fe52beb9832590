#pragma once

// The notification-area icon of the process. Built without an icon; adding it is the caller's.

#include <windows.h>

#include <functional>

namespace quorl {

class TrayIcon {
public:
    TrayIcon() = default;
    // Takes the icon out of the notification area, so that no dead icon stays behind.
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // A new shell ("TaskbarCreated") has no icon: the icon is added again when it is wanted.
    void ReAdd();

    // Moves the icon to another main window without re-adding it: when the icon has an owner and
    // `window` is not null, `window` becomes the owner and the restore-maximized flag is cleared.
    void SetOwnerWindow(HWND window);

    HWND ownerWindow = nullptr;
    UINT iconId = 1;
    bool added = false;
    // The owner was maximized when it was hidden.
    bool restoreMaximized = false;
    // Reveals the window again when the icon is used.
    std::function<void()> revealCallback;
};

class AppState;

// Brings a window back: shown when hidden, restored when minimised, and put in the foreground.
void RevealWindow(AppState& state);

}  // namespace quorl
