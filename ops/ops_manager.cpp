#include "ops/ops_manager.h"

#include <utility>

#include "common/path_text.h"
#include "core/bounded_join.h"
#include "core/runtime_log.h"
#include "ops/joint_lock.h"

namespace quorl::ops {

std::wstring DisplayPath(const std::wstring& path) { return StripLongPathPrefix(path); }

OpsManager::~OpsManager() { Stop(); }

void OpsManager::Start(NotifyCallback notify, bool full) {
    {
        std::lock_guard lock(statusMutex_);
        if (running_) return;
        full_ = full;
        notify_ = std::move(notify);
        running_ = true;
    }
    stopRequested_ = false;
    {
        // The menu-job thread runs beside the shell-open thread of a full manager.
        std::lock_guard menuLock(menuMutex_);
        if (full && !menuRunning_ && !menuThread_.joinable()) {
            menuRunning_ = true;
            menuThread_ = std::thread([this] { MenuJobThread(); });
        }
    }
    std::lock_guard lock(shellMutex_);
    // A thread left running by a bounded stop still owns the queue; no second one starts beside it.
    if (!full || shellAccepting_ || shellThread_.joinable()) return;
    shellAccepting_ = true;
    shellThread_ = std::thread([this] { ShellOpenThread(); });
}

void OpsManager::Stop() { StopWithin(INFINITE); }

bool OpsManager::StopWithin(DWORD milliseconds) {
    {
        std::lock_guard lock(statusMutex_);
        if (!running_ && !shellThread_.joinable()) return true;
    }
    stopRequested_ = true;
    {
        std::lock_guard lock(menuMutex_);
        menuRunning_ = false;
    }
    menuWake_.notify_all();
    if (menuThread_.joinable()) menuThread_.join();
    {
        JointLock lock(shellResultMutex_, menuMutex_);
        awaitedShellRequests_.clear();
        shellResults_.clear();
        menuJobs_.clear();
        menuJobRequests_.clear();
        menuRequestJobs_.clear();
        menuInvokesRunning_.clear();
        menuBusy_ = false;
    }
    // A worker waiting for the shell host sees the stop; having held its mutex above, the wake
    // cannot fall between its check and its wait.
    shellResultWake_.notify_all();
    {
        std::lock_guard lock(shellMutex_);
        shellAccepting_ = false;
    }
    shellWake_.notify_all();
    const bool joined = diag::JoinWithin(shellThread_, milliseconds, "shell_open_thread_left_running");
    if (!joined) {
        size_t queued = 0;
        {
            std::lock_guard lock(shellMutex_);
            queued = shellQueue_.size();
        }
        diag::RecordEvent("shell_opens_left_queued", {{"count", queued}}, diag::kSeverityFailure);
    }
    std::lock_guard lock(statusMutex_);
    running_ = false;
    notify_ = nullptr;
    return joined;
}

uint64_t OpsManager::NextSequence() { return sequence_.fetch_add(1); }

}  // namespace quorl::ops
