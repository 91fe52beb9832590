#pragma once

// The update check and the installer of the program; both idle until the main window's periodic
// check or the user starts them. Their state is read by the UI thread and written by the threads
// that run them, each under its own lock.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace quorl::app {

// Where an install attempt stands: phase 0 idle, 1 connecting, 2 downloading, 3 verifying, 4 and 6
// starting the installer, 5 waiting for current tasks, 7 installing; bytes received and expected
// (0 when unknown).
struct UpdateInstallStatus {
    int32_t phase = 0;
    uint64_t done = 0;
    uint64_t total = 0;
};

// What the last update check found: its result code (0 success, 9 the new release does not
// support this Windows build, any other value a failure), whether an update is available and the
// version offered.
struct UpdateCheckResult {
    uint8_t code = 0;
    bool available = false;
    std::wstring version;
};

// The version that a screenshot run with an update offer shows.
inline constexpr wchar_t kSampleUpdateVersion[] = L"1.0.57";

class UpdateChecker {
public:
    UpdateChecker() = default;
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    // An update check runs now.
    bool IsChecking() const { return checking_.load(); }
    // The result of the last check; none before the first one ended.
    std::optional<UpdateCheckResult> Result() const {
        std::lock_guard lock(mutex_);
        return result_;
    }
    // Stores a check's result; the check's thread calls it when it ends, and screenshot runs plant
    // a sample one.
    void StoreResult(UpdateCheckResult result) {
        std::lock_guard lock(mutex_);
        result_ = std::move(result);
    }
    void SetChecking(bool checking) { checking_.store(checking); }

private:
    std::atomic<bool> checking_{false};
    mutable std::mutex mutex_;
    std::optional<UpdateCheckResult> result_;
};

class UpdateInstaller {
public:
    UpdateInstaller() = default;
    UpdateInstaller(const UpdateInstaller&) = delete;
    UpdateInstaller& operator=(const UpdateInstaller&) = delete;

    // True while an installer that this installer started is running.
    bool InstallerRunning() const { return IsInstalling(); }
    // The installer has been started for the current attempt.
    bool IsInstalling() const {
        std::lock_guard lock(mutex_);
        return installing_;
    }
    // A copy of the current attempt's status; all zero while there is none.
    UpdateInstallStatus Status() const {
        std::lock_guard lock(mutex_);
        return status_;
    }
    // The Win32 code the last attempt failed with; 0 when none failed.
    uint32_t LastError() const {
        std::lock_guard lock(mutex_);
        return lastError_;
    }
    // What the attempt's thread reports as it goes.
    void Report(UpdateInstallStatus status, bool installing, uint32_t error) {
        std::lock_guard lock(mutex_);
        status_ = status;
        installing_ = installing;
        lastError_ = error;
    }

private:
    mutable std::mutex mutex_;
    UpdateInstallStatus status_;
    bool installing_ = false;
    uint32_t lastError_ = 0;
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
