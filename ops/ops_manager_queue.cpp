// The manager's queue, status, records and prompts: what the windows call on the UI thread and the
// runners on the worker.

#include <algorithm>
#include <iterator>
#include <utility>

#include "ops/joint_lock.h"
#include "ops/ops_manager.h"

namespace quorl::ops {

namespace {

// Carries requests, control and results between the windows and the worker thread. Enqueue puts a
// request on the queue and wakes the worker, and what the runners report collects in lists that
// the Take methods empty after a Notify, which itself carries no data. Queue, status and results
// are guarded by statusMutex_, the conflict question and its answer by promptMutex_, and the menu
// jobs by menuMutex_; code that needs two of them takes both through JointLock. Notify locks
// statusMutex_ itself, so it is called only after that lock has been released.
bool IsTransferType(uint32_t type) { return type == OpType::Copy || type == OpType::Move; }

}  // namespace

// Returns the new sequence number, or 0 when the request is refused. A stopped manager is no
// reason to refuse: the entry then waits in the queue for a worker.
uint64_t OpsManager::Enqueue(OpRequest request) {
    bool accepted = false;
    uint64_t sequence = 0;
    {
        std::lock_guard lock(statusMutex_);
        // A reduced manager (the picker's) carries transfers and renames only.
        // The elevated helper's engine carries copies and moves only.
        const bool typeAccepted =
            scope_ == Scope::ElevatedHelper
                ? IsTransferType(request.type)
                : full_ || IsTransferType(request.type) || request.type == OpType::Rename;
        // Emptying the recycle bin names no sources, so an empty list is refused for the other
        // types only.
        const bool hasWork = !request.sources.empty() || request.type == OpType::EmptyRecycleBin;
        if (!closed_ && typeAccepted && hasWork) {
            QueueEntry entry;
            entry.request = std::move(request);
            entry.sequence = NextSequence();
            sequence = entry.sequence;
            requestQueue_.push_back(std::move(entry));
            accepted = true;
        }
    }
    if (!accepted) return 0;
    Notify();
    workWake_.notify_one();
    return sequence;
}

// False does not mean the worker has ended: StopWithin clears running_ before it joins the thread.
bool OpsManager::RunsFileOperations() const {
    std::lock_guard lock(statusMutex_);
    return running_ && worker_.joinable();
}

// A copy of what still waits. The worker takes an entry off the queue before running it, so the
// running request is not included.
std::vector<QueueEntry> OpsManager::QueuedRequests() const {
    std::lock_guard lock(statusMutex_);
    return std::vector<QueueEntry>(requestQueue_.begin(), requestQueue_.end());
}

// The change runs while statusMutex_ is held, so it must not call methods that take that lock,
// such as GetStatus or Enqueue.
void OpsManager::Update(const std::function<void(OpStatus&)>& change) {
    {
        std::lock_guard lock(statusMutex_);
        change(status_);
    }
    Notify();
}

OpStatus OpsManager::GetStatus() const {
    std::lock_guard lock(statusMutex_);
    return MakeDisplayStatus(status_);
}

void OpsManager::Notify() {
    // Called without a lock: the callback posts to a window, which may run code that asks the
    // manager again.
    NotifyCallback notify;
    {
        std::lock_guard lock(statusMutex_);
        notify = notify_;
    }
    // StopWithin empties the callback, so a stopped manager has nothing to call here.
    if (notify) notify();
}

void OpsManager::QueueOperationPaths(AffectedPathRecord record) {
    {
        std::lock_guard lock(statusMutex_);
        affectedPaths_.push_back(std::move(record));
    }
    Notify();
}

void OpsManager::QueueOperationResult(OperationResult result) {
    {
        std::lock_guard lock(statusMutex_);
        results_.push_back(std::move(result));
    }
    Notify();
}

// Hands each result over once: the list is emptied under the same lock, so a result queued
// meanwhile waits for the next call.
std::vector<OperationResult> OpsManager::TakeOperationResults() {
    std::lock_guard lock(statusMutex_);
    std::vector<OperationResult> taken(std::make_move_iterator(results_.begin()),
                                       std::make_move_iterator(results_.end()));
    results_.clear();
    return taken;
}

std::vector<AffectedPathRecord> OpsManager::TakeOperationPaths() {
    std::lock_guard lock(statusMutex_);
    std::vector<AffectedPathRecord> taken(std::make_move_iterator(affectedPaths_.begin()),
                                          std::make_move_iterator(affectedPaths_.end()));
    affectedPaths_.clear();
    return taken;
}

// Acts on the running request or, when none runs, on the front of the queue. A cancel that reaches
// a request still queued is not lost, because WorkerThread loads requestCancel_ from the entry's
// cancelRequested when it takes the entry.
void OpsManager::CancelCurrent() {
    bool wake = false;
    uint64_t noted = 0;
    {
        JointLock lock(statusMutex_, promptMutex_);
        QueueEntry* target = hasCurrentEntry_ ? &currentEntry_ : requestQueue_.empty() ? nullptr : &requestQueue_.front();
        if (target != nullptr) {
            target->cancelRequested = true;
            requestCancel_ = true;
            if (target->path.empty() && IsTransferType(target->request.type)) {
                target->cancelled = true;
                target->paused = false;
                noted = target->sequence;
                wake = true;
            }
        }
        if (inProcessTransfer_) {
            transferCancel_ = true;
            // Cancelling also lifts the pause, so a paused transfer can go on to its end.
            transferPause_ = false;
            // With no transfer entry noted above, the task shown in the status is taken to be the
            // one being cancelled.
            if (noted == 0) noted = status_.taskSeq;
            wake = true;
        }
    }
    if (wake) {
        // Conflict questions and paused transfers end.
        promptWake_.notify_all();
        // The locks were released in between, so the status may belong to another task by now. If
        // request 7 was cancelled while the status still shows task 6, the phase stays as it is.
        Update([noted](OpStatus& status) {
            if (status.active && status.taskSeq == noted) status.phase = kPhaseCancelling;
        });
    }
}

void OpsManager::PauseCurrent() {
    JointLock lock(statusMutex_, promptMutex_);
    QueueEntry* target = hasCurrentEntry_ ? &currentEntry_ : requestQueue_.empty() ? nullptr : &requestQueue_.front();
    // A cancelled transfer can't be paused again, which would hold up its ending.
    if (target != nullptr && target->path.empty() && IsTransferType(target->request.type) && !target->cancelled) {
        target->paused = true;
    }
    if (inProcessTransfer_ && !transferCancel_) transferPause_ = true;
}

void OpsManager::ResumeCurrent() {
    {
        JointLock lock(statusMutex_, promptMutex_);
        QueueEntry* target =
            hasCurrentEntry_ ? &currentEntry_ : requestQueue_.empty() ? nullptr : &requestQueue_.front();
        if (target != nullptr && target->path.empty() && IsTransferType(target->request.type)) target->paused = false;
        if (inProcessTransfer_) transferPause_ = false;
    }
    promptWake_.notify_all();
}

std::pair<ConflictItemInfo, bool> OpsManager::GetPendingPrompt() const {
    std::lock_guard lock(promptMutex_);
    if (!hasPendingPrompt_) return {ConflictItemInfo{}, false};
    return {pendingPrompt_, true};
}

// The answer's three fields change together under the lock. The question is not withdrawn here, so
// a second answer with the same id replaces the first while it is still pending.
void OpsManager::AnswerPrompt(uint64_t promptId, uint32_t choice, bool applyToAll) {
    {
        std::lock_guard lock(promptMutex_);
        // An answer to a question that is no longer asked changes nothing.
        if (!hasPendingPrompt_ || pendingPrompt_.promptId != promptId) return;
        answeredPromptId_ = promptId;
        answerChoice_ = choice;
        answerApplyToAll_ = applyToAll;
    }
    promptWake_.notify_all();
}

bool OpsManager::CanUndo() const {
    std::lock_guard lock(statusMutex_);
    // Only the newest record counts; an older one that could be undone does not help while a newer
    // one that can't lies on top.
    return !undoHistory_.empty() && undoHistory_.back().undoable;
}

// Queues the stored failed request again, under a new sequence number that the caller isn't given.
// False means that the manager is stopped or that taskSeq is not the failure currently stored.
bool OpsManager::RetryLockedOperation(uint64_t taskSeq, bool endProcesses) {
    OpRequest request;
    {
        std::lock_guard lock(statusMutex_);
        if (!running_ || !hasLockRetry_ || lockRetrySeq_ != taskSeq) return false;
        request = lockRetryRequest_;
        // This flag sends the request through PrepareLockRetry in RunEntry even when its holder
        // list is empty.
        request.retry = true;
        request.lockHolders.clear();
        if (endProcesses) {
            std::copy_if(lockRetryHolders_.begin(), lockRetryHolders_.end(), std::back_inserter(request.lockHolders),
                         [](const LockHolder& holder) { return holder.canEnd; });
        }
        hasLockRetry_ = false;
        lockRetrySeq_ = 0;
        lockRetryRequest_ = OpRequest{};
        lockRetryHolders_.clear();
    }
    // Taken as handled even when the queue refuses it: the stored failure is gone either way.
    Enqueue(std::move(request));
    return true;
}

// Checks and closes under one hold of both locks, so no request or menu invoke can slip in
// between: Enqueue and QueueMenuInvoke test closed_ under statusMutex_. A manager that is already
// closed returns false.
bool OpsManager::BeginShutdownIfIdle() {
    JointLock lock(statusMutex_, menuMutex_);
    const bool idle = !closed_ && !hasCurrentEntry_ && requestQueue_.empty() && !status_.active && !tidying_ &&
                      foldersToTidy_.empty() && !menuBusy_ && menuJobs_.empty() && menuInvokesRunning_.empty();
    if (idle) closed_ = true;
    return idle;
}

void OpsManager::CancelShutdown() {
    std::lock_guard lock(statusMutex_);
    closed_ = false;
}

// Returns the job's id, or 0 when the menu thread is not accepting jobs. Unlike an invoke, a query
// is still taken after closed_ is set.
uint32_t OpsManager::QueueMenuQuery(std::vector<std::wstring> paths, uint32_t queryValue, bool flagA, bool flagB,
                                    std::vector<std::wstring> secondPaths) {
    uint32_t id = 0;
    {
        std::lock_guard lock(menuMutex_);
        if (!menuRunning_) return 0;
        id = menuJobCounter_++;
        MenuJob job;
        job.kind = 0;
        job.jobId = id;
        job.queryValue = queryValue;
        job.flagA = flagA;
        job.flagB = flagB;
        job.paths = std::move(paths);
        job.secondPaths = std::move(secondPaths);
        menuJobs_.push_back(std::move(job));
    }
    menuWake_.notify_all();
    return id;
}

// A refused invoke is dropped without a sign to the caller.
void OpsManager::QueueMenuInvoke(uint32_t jobId, uint32_t commandId, std::wstring text1, std::wstring text2) {
    {
        JointLock lock(statusMutex_, menuMutex_);
        if (closed_ || !menuRunning_) return;
        MenuJob job;
        job.kind = 1;
        job.jobId = jobId;
        job.commandId = commandId;
        job.text1 = std::move(text1);
        job.text2 = std::move(text2);
        menuJobs_.push_back(std::move(job));
    }
    menuWake_.notify_all();
}

void OpsManager::QueueMenuRelease(uint32_t jobId) {
    {
        std::lock_guard lock(menuMutex_);
        if (!menuRunning_) return;
        MenuJob job;
        // Kinds share one queue: 0 is a query, 1 an invoke and 2 a release.
        job.kind = 2;
        job.jobId = jobId;
        menuJobs_.push_back(std::move(job));
    }
    menuWake_.notify_all();
}

void OpsManager::SetMenuCallback(MenuItemsCallback callback) {
    std::lock_guard lock(menuMutex_);
    menuCallback_ = std::move(callback);
}

// Reads and clears in one atomic step, so a change signalled at the same moment is seen now or
// next time. Several changes between two calls give a single true.
bool OpsManager::TakeMenuChanges() { return menuResultsChanged_.exchange(0) != 0; }

}  // namespace quorl::ops
