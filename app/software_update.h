#pragma once

// The update check and the installer of the program; both idle until the main window's periodic
// check or the user starts them.

namespace quorl::app {

class UpdateChecker {
public:
    UpdateChecker() = default;
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;
};

class UpdateInstaller {
public:
    UpdateInstaller() = default;
    UpdateInstaller(const UpdateInstaller&) = delete;
    UpdateInstaller& operator=(const UpdateInstaller&) = delete;

    // True while an installer that this installer started is running. No installer is ever
    // started yet.
    bool InstallerRunning() const { return false; }
};

}  // namespace quorl::app

namespace quorl {

class AppState;

// Answers of the request to get ready for being replaced by an update.
inline constexpr int kCloseForUpdateReady = 1;
inline constexpr int kCloseForUpdateBusy = 2;
inline constexpr int kCloseForUpdateFailed = 3;

// Gets the program ready for being replaced by an update: saves the session and closes the window.
// Any process on the desktop can send the request, and honouring it holds the session's later
// saves, so it is refused (2, nothing changed) unless this process's own update installer has an
// installer running. 3 when the session could not be saved, 2 when the window could not be closed.
int CloseForUpdate(AppState& state);

}  // namespace quorl
