#pragma once

// The update check and the installer of the program; both idle until the main window's periodic
// check or the user starts them.

#include <cstdint>

namespace quorl::app {

// Where an install attempt stands: phase 0 idle, 1 connecting, 2 downloading, 3 verifying, 4 and 6
// starting the installer, 5 waiting for current tasks, 7 installing; bytes received and expected
// (0 when unknown).
struct UpdateInstallStatus {
    int32_t phase = 0;
    uint64_t done = 0;
    uint64_t total = 0;
};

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
    // The status of the current attempt; all zero while there is none, which is always so until an
    // installer can be started.
    UpdateInstallStatus Status() const { return {}; }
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
