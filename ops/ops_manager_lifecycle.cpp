// Starting and stopping the manager, and the worker that runs the queued requests one after the
// other.

#include <windows.h>

#include <algorithm>
#include <utility>

#include "common/unique_handle.h"
#include "core/bounded_join.h"
#include "core/runtime_log.h"
#include "ops/joint_lock.h"
#include "ops/operation_journal.h"
#include "ops/ops_manager.h"
#include "ops/thread_apartment.h"

namespace quorl::ops {

namespace {

bool SamePathIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() &&
           CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
               CSTR_EQUAL;
}

// A folder that is really a folder: links and junctions lead elsewhere and never count as empty.
bool IsEmptyPlainFolder(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        WIN32_FIND_DATAW self{};
        if (!common::UniqueFind(FindFirstFileW(path.c_str(), &self))) return false;
        if (self.dwReserved0 == IO_REPARSE_TAG_SYMLINK || self.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT) return false;
    }
    std::wstring pattern = path;
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry{};
    const common::UniqueFind find(FindFirstFileW(pattern.c_str(), &entry));
    if (!find) return false;
    bool empty = true;
    do {
        const std::wstring_view name(entry.cFileName);
        if (name == L"." || name == L"..") continue;
        empty = false;
        break;
    } while (FindNextFileW(find.Get(), &entry));
    const DWORD error = empty ? GetLastError() : ERROR_NO_MORE_FILES;
    // A listing that broke off may have hidden an entry.
    return empty && error == ERROR_NO_MORE_FILES;
}

}  // namespace

void OpsManager::Start(NotifyCallback notify, bool full) {
    // The helper's engine never runs the threads that reach the shell or start programs.
    if (scope_ == Scope::ElevatedHelper) full = false;
    {
        std::lock_guard lock(statusMutex_);
        if (running_) return;
        full_ = full;
        notify_ = std::move(notify);
        running_ = true;
    }
    stopRequested_ = false;
    try {
        worker_ = std::thread([this] { WorkerThread(); });
    } catch (...) {
        // Without its worker the manager is not running; the caller learns why.
        std::lock_guard lock(statusMutex_);
        running_ = false;
        notify_ = nullptr;
        throw;
    }
    {
        // The menu-job thread runs beside the shell-open thread of a full manager.
        std::lock_guard menuLock(menuMutex_);
        if (full && !menuRunning_ && !menuThread_.joinable()) {
            menuRunning_ = true;
            menuThread_ = std::thread([this] { MenuJobThread(); });
        }
    }
    std::lock_guard lock(shellMutex_);
    // A thread left running by a bounded stop still owns its queue; no second one starts beside it.
    if (!full || shellAccepting_ || shellThread_.joinable()) return;
    shellAccepting_ = true;
    shellThread_ = std::thread([this] { ShellOpenThread(); });
}

void OpsManager::Stop() { StopWithin(INFINITE); }

bool OpsManager::StopWithin(DWORD milliseconds) {
    bool running = false;
    {
        std::lock_guard lock(statusMutex_);
        running = running_;
    }
    if (!running) {
        // A shell-open thread an earlier bounded stop left running is still waited for.
        return !shellThread_.joinable() || diag::JoinWithin(shellThread_, milliseconds, "shell_open_thread_left_running");
    }
    stopRequested_ = true;
    {
        std::lock_guard lock(menuMutex_);
        menuRunning_ = false;
    }
    menuWake_.notify_all();
    if (menuThread_.joinable()) menuThread_.join();

    {
        std::lock_guard lock(shellMutex_);
        shellAccepting_ = false;
    }
    shellWake_.notify_all();
    bool joined = true;
    if (shellThread_.joinable()) {
        joined = diag::JoinWithin(shellThread_, milliseconds, "shell_open_thread_left_running");
        if (!joined) {
            size_t queued = 0;
            {
                std::lock_guard lock(shellMutex_);
                queued = shellQueue_.size();
            }
            diag::RecordEvent("shell_opens_left_queued", {{"count", queued}}, diag::kSeverityFailure);
        }
    }

    {
        std::lock_guard lock(statusMutex_);
        running_ = false;
    }
    CancelCurrent();
    workWake_.notify_all();
    shellResultWake_.notify_all();
    // The running request ends as cancelled, records its result and journals what is left.
    if (worker_.joinable()) worker_.join();

    {
        std::lock_guard lock(statusMutex_);
        for (const QueueEntry& entry : requestQueue_) {
            if (!entry.path.empty()) continue;
            OperationResult bare;
            bare.taskSeq = entry.sequence;
            results_.push_back(std::move(bare));
        }
    }
    Notify();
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
    // What is still queued stays in the journal, not active, for the next start to offer again.
    SaveOperationJournal(*this);
    std::lock_guard lock(statusMutex_);
    requestQueue_.clear();
    // A stopped manager posts to no window: the one that started it may be gone.
    notify_ = nullptr;
    return joined;
}

void OpsManager::WorkerThread() {
    const ThreadApartment apartment;
    ConfigureShellCallbacks();
    for (;;) {
        QueueEntry entry;
        std::wstring folder;
        {
            std::unique_lock lock(statusMutex_);
            workWake_.wait(lock, [this] { return !requestQueue_.empty() || !foldersToTidy_.empty() || !running_; });
            // Requests still queued stay queued: the stop journals them.
            if (!running_) return;
            if (!foldersToTidy_.empty()) {
                folder = std::move(foldersToTidy_.front());
                foldersToTidy_.pop_front();
                tidying_ = true;
            } else {
                entry = std::move(requestQueue_.front());
                requestQueue_.pop_front();
                // Shell-open tasks have a queue of their own; one that arrives here is no file
                // operation.
                if (!entry.path.empty()) continue;
                currentEntry_ = entry;
                hasCurrentEntry_ = true;
                requestCancel_ = entry.cancelRequested;
            }
        }
        if (!folder.empty()) {
            TidyFolder(folder);
            std::lock_guard lock(statusMutex_);
            tidying_ = false;
            continue;
        }
        RunEntry(entry);
    }
}

std::vector<std::wstring> OpsManager::EmptyFoldersOnly(const std::vector<std::wstring>& sources) {
    std::vector<std::wstring> kept;
    for (const std::wstring& source : sources) {
        if (IsEmptyPlainFolder(source)) kept.push_back(source);
    }
    return kept;
}

std::vector<std::wstring> OpsManager::ExistingOnly(const std::vector<std::wstring>& sources) {
    std::vector<std::wstring> kept;
    for (const std::wstring& source : sources) {
        if (GetFileAttributesW(source.c_str()) != INVALID_FILE_ATTRIBUTES) {
            kept.push_back(source);
            continue;
        }
        // Only an item known to be missing is left out; one that cannot be examined is tried.
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) kept.push_back(source);
    }
    return kept;
}

void OpsManager::RunEntry(const QueueEntry& entry) {
    const uint64_t seq = entry.sequence;
    SaveOperationJournal(*this);

    OpRequest request = entry.request;
    bool runs = true;
    bool resumed = false;
    {
        std::lock_guard lock(statusMutex_);
        resumed = resumedEntries_.erase(seq) != 0;
    }
    if (resumed) {
        request.sources = ExistingOnly(request.sources);
        // Everything was moved or deleted before the interruption.
        if (request.sources.empty()) runs = false;
    }
    // A folder filled since the request was made is no longer the user's empty folder.
    if (request.type == OpType::Delete && request.only_if_empty) request.sources = EmptyFoldersOnly(request.sources);
    if (!runs || (request.only_if_empty && request.sources.empty())) {
        runs = false;
    } else if (request.retry || !request.lockHolders.empty()) {
        runs = PrepareLockRetry(request, seq);
    }

    removedSources_.clear();
    const uint64_t started = GetTickCount64();
    diag::RecordEvent("file_operation_begin",
                      {{"task", seq},
                       {"type", request.type},
                       {"sources", request.sources.size()},
                       {"undo", request.undo ? 1u : 0u},
                       {"run", runs ? 1u : 0u}},
                      0);
    if (runs) {
        if (request.type == OpType::Copy || request.type == OpType::Move) {
            RunTransfer(request, seq);
        } else {
            RunShellOp(request, seq);
        }
    }
    const OpStatus status = GetStatus();
    diag::RecordEvent("file_operation_end",
                      {{"task", seq},
                       {"phase", status.phase},
                       {"items", status.itemsDone},
                       {"bytes", status.bytesDone},
                       {"has_error", status.message.empty() ? 0u : 1u},
                       {"elapsed_ms", GetTickCount64() - started}},
                      0);

    bool undo = false;
    {
        std::lock_guard lock(statusMutex_);
        OperationResult result;
        result.taskSeq = seq;
        result.type = request.type;
        result.finished = status.phase == kPhaseFinished;
        result.sources = request.sources;
        for (const std::wstring& source : request.sources) {
            const bool removed = std::any_of(removedSources_.begin(), removedSources_.end(),
                                             [&source](const std::wstring& gone) { return SamePathIgnoringCase(source, gone); });
            if (removed) result.removedSources.push_back(source);
        }
        results_.push_back(std::move(result));
        hasCurrentEntry_ = false;
        currentEntry_ = QueueEntry{};
        requestCancel_ = false;
        transferCancel_ = false;
        transferPause_ = false;
        if (deferredUndoGroup_ != 0 &&
            std::none_of(requestQueue_.begin(), requestQueue_.end(), [this](const QueueEntry& queued) {
                return queued.request.groupId == deferredUndoGroup_;
            })) {
            deferredUndoGroup_ = 0;
            undo = true;
        }
    }
    finished = true;
    if (undo) UndoLast();
    Notify();
    SaveOperationJournal(*this);
}

}  // namespace quorl::ops
