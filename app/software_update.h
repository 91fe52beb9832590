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
};

}  // namespace quorl::app

namespace quorl {

class AppState;

// Answers of the request to get ready for being replaced by an update.
inline constexpr int kCloseForUpdateReady = 1;
inline constexpr int kCloseForUpdateBusy = 2;
inline constexpr int kCloseForUpdateFailed = 3;

// Gets the program ready for being replaced by an update. This build has no update installer
// that could save the session and close the windows for it, so it answers that it failed and the
// updater leaves the running program alone.
inline int CloseForUpdate(AppState&) { return kCloseForUpdateFailed; }

}  // namespace quorl
