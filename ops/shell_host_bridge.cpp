// The manager's side of the shell host: the client's callbacks routed to menu jobs, to waiting
// workers and to the status, and the wait of a worker for a request's result.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "core/ui_language.h"
#include "ops/ops_manager.h"

namespace quorl::ops {

namespace {

// Upper bound on one sleep of WaitShellDone: even without a notification the worker wakes after
// five seconds to look at the silence limit.
constexpr DWORD kShellWaitSliceMs = 5000;
// Ten minutes, counted from the last sign of life in lastShellActivity_ and not from the start of
// the wait, so a long request that keeps reporting progress is not given up.
constexpr uint64_t kShellSilenceLimitMs = 600000;

}  // namespace

// The lambdas hold a plain `this`, so the manager has to outlive every call the reader makes
// through them. A manager that is not full, or a link without startReader, installs nothing.
void OpsManager::ConfigureShellCallbacks() {
    bool full = false;
    {
        std::lock_guard lock(statusMutex_);
        full = full_;
    }
    if (!full) return;
    const ShellHostLink host = ShellHost();
    if (!host.startReader) return;
    host.startReader(
        [this](uint32_t requestId, float percent, const std::wstring& item, uint32_t itemsTotal, uint32_t itemsDone) {
            OnShellProgress(requestId, percent, item, itemsTotal, itemsDone);
        },
        [this](uint32_t requestId, uint32_t code, bool flag, const std::wstring& message) {
            OnShellRequestDone(requestId, code, flag, message);
        },
        [this](uint32_t requestId, std::vector<ShellMenuItem> items, bool ok, ShellMenuAnswer answer) {
            OnShellMenuItems(requestId, std::move(items), ok, std::move(answer));
        });
}

// Finds the owner of a finished request by its id: first a running menu invocation, then a menu
// query, then a waiting worker. The menu follow-ups run after menuMutex_ is released.
void OpsManager::OnShellRequestDone(uint32_t requestId, uint32_t code, bool flag, const std::wstring& message) {
    bool invocation = false;
    bool query = false;
    uint32_t jobId = 0;
    {
        std::lock_guard lock(menuMutex_);
        // The erase is test and removal in one, so a second report of the same invocation is not
        // counted again.
        if (menuInvokesRunning_.erase(requestId) != 0) {
            invocation = true;
        } else if (const auto found = menuRequestJobs_.find(requestId); found != menuRequestJobs_.end()) {
            query = true;
            jobId = found->second;
            // Both directions of the job-to-request mapping go together; the job id was copied out
            // first because the erase below invalidates `found`.
            menuJobRequests_.erase(jobId);
            menuRequestJobs_.erase(found);
        }
    }
    if (invocation) {
        CountMenuResult();
        return;
    }
    if (query) {
        AnswerMenuQueryEmpty(jobId);
        return;
    }
    {
        std::lock_guard lock(shellResultMutex_);
        // A result nobody waits for has nobody to tell.
        if (awaitedShellRequests_.count(requestId) == 0) return;
        // try_emplace keeps the first result of an id, so a late answer can't replace a timeout
        // already stored.
        shellResults_.try_emplace(requestId, ShellResult{static_cast<int32_t>(code), flag, message});
        lastShellActivity_ = GetTickCount64();
    }
    // Waiters share this condition variable and each looks for its own id, so waking just one
    // could wake the wrong one.
    shellResultWake_.notify_all();
}

void OpsManager::OnShellMenuItems(uint32_t requestId, std::vector<ShellMenuItem> items, bool ok, ShellMenuAnswer answer) {
    uint32_t jobId = 0;
    MenuItemsCallback callback;
    {
        std::lock_guard lock(menuMutex_);
        const auto found = menuRequestJobs_.find(requestId);
        if (found == menuRequestJobs_.end()) return;
        // The mapping stays: the job is still invoked or released by its id.
        jobId = found->second;
        // Copied under the lock and called outside it, so the callback can come back into the
        // manager without meeting a held menuMutex_.
        callback = menuCallback_;
    }
    if (callback) callback(jobId, std::move(items), ok, std::move(answer));
}

// Blocks a worker until its result is stored or a stop is requested. The id must already be in
// awaitedShellRequests_, else OnShellRequestDone drops the result. True hands the result out;
// false leaves the out parameters untouched and sets the status to failed.
bool OpsManager::WaitShellDone(uint32_t requestId, uint32_t& code, bool& flag, std::wstring& message) {
    const ShellHostLink host = ShellHost();
    bool got = false;
    // Without a shell host no request gets an id, so no result can come.
    if (host.startReader) {
        std::unique_lock lock(shellResultMutex_);
        for (;;) {
            // Looked at before the first sleep, since the result may have come before this thread
            // took the lock.
            if (shellResults_.count(requestId) != 0 || stopRequested_) break;
            shellResultWake_.wait_for(lock, std::chrono::milliseconds(kShellWaitSliceMs));
            if (shellResults_.count(requestId) != 0 || stopRequested_) break;
            if (GetTickCount64() - lastShellActivity_.load() >= kShellSilenceLimitMs) {
                // OnShellRequestDone takes shellResultMutex_ itself, so the lock must be open
                // while the timeout is reported. The next turn of the loop then finds the stored
                // result.
                lock.unlock();
                // The client reports the request done as timed out, which stores its result.
                if (host.abandonRequest) {
                    host.abandonRequest(requestId);
                } else {
                    OnShellRequestDone(requestId, static_cast<uint32_t>(HRESULT_FROM_WIN32(ERROR_TIMEOUT)), false,
                                       L"shell host timed out");
                }
                lock.lock();
            }
        }
        if (const auto found = shellResults_.find(requestId); found != shellResults_.end()) {
            code = static_cast<uint32_t>(found->second.code);
            flag = found->second.flag;
            message = std::move(found->second.message);
            shellResults_.erase(found);
            got = true;
        }
        // Removed under the same lock as the result, so that anything arriving later is dropped
        // instead of staying in shellResults_.
        awaitedShellRequests_.erase(requestId);
    } else {
        std::lock_guard lock(shellResultMutex_);
        awaitedShellRequests_.erase(requestId);
    }
    uint32_t expected = requestId;
    // Clears the current id only if it is still this request's; the id of a newer one stays.
    currentShellRequest_.compare_exchange_strong(expected, 0);
    shellRequestRunning_ = false;
    if (got) return true;
    const std::wstring stopped = ui::PickLocalized(L"操作已停止", L"Operation stopped");
    Update([&](OpStatus& status) {
        status.active = false;
        status.phase = kPhaseFailed;
        status.title = stopped;
        status.message = stopped;
        ++status.outcomeCounter;
    });
    return false;
}

void OpsManager::OnShellProgress(uint32_t requestId, float percent, const std::wstring& item, uint32_t itemsTotal,
                                 uint32_t itemsDone) {
    // Zero stands for no current request, the value WaitShellDone leaves behind; progress of other
    // requests neither shows nor counts as activity.
    if (requestId == 0 || currentShellRequest_.load() != requestId) return;
    const uint64_t now = GetTickCount64();
    lastShellActivity_ = now;
    Update([&](OpStatus& status) {
        status.percent = percent;
        status.currentItem = item;
        if (itemsTotal != 0) status.itemsTotal = itemsTotal;
        // A reported total of 0 keeps the earlier total, and the done count is capped by it: 12
        // done of 10 shows as 10.
        status.itemsDone = std::min<uint64_t>(status.itemsTotal, itemsDone);
        if (status.progressUnit == kUnitItems) {
            // A new task restarts the estimator, so its rate is not measured against the previous
            // task's counts.
            if (status.taskSeq != shellProgressTask_) {
                shellProgressTask_ = status.taskSeq;
                shellProgressEstimator_.Reset(now, status.itemsDone);
            }
            shellProgressEstimator_.Update(now, status.itemsDone, status.itemsTotal);
            status.itemRate = shellProgressEstimator_.rate;
            status.peakItemRate = std::max(status.peakItemRate, shellProgressEstimator_.rate);
            status.secondsRemaining = shellProgressEstimator_.secondsRemaining;
        }
        if (!item.empty()) {
            // The old percentage is cut off before the new one is added: "Copy  (41%)" at 42.4
            // percent becomes "Copy  (42%)" instead of growing a second suffix.
            if (status.title.size() > 2) {
                const size_t mark = status.title.find(L"  (");
                if (mark != std::wstring::npos) status.title.resize(mark);
            }
            wchar_t suffix[32];
            std::swprintf(suffix, sizeof(suffix) / sizeof(suffix[0]), L"  (%.0f%%)", static_cast<double>(percent));
            status.title += suffix;
        }
    });
}

}  // namespace quorl::ops
