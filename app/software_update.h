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
