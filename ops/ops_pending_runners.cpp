// The runners and shell tasks that are not built yet. Each ends what it was given with a failed
// final status or a failure report, so that nothing claims a success it did not have; each entry
// leaves this file when its real form lands.

#include "ops/lock_holders.h"
#include "ops/ops_manager.h"
#include "ops/requires_elevation.h"

namespace quorl::ops {

namespace {

constexpr wchar_t kNotAvailable[] = L"Not available yet";

void EndUnavailable(OpsManager& manager, const OpRequest& request, uint64_t seq) {
    const std::wstring title = OperationVerb(request.type) + L" failed";
    manager.Update([&](OpStatus& status) {
        status.active = false;
        status.operationType = request.type;
        status.taskSeq = seq;
        status.phase = kPhaseFailed;
        status.title = title;
        status.message = kNotAvailable;
        ++status.outcomeCounter;
    });
}

}  // namespace

void OpsManager::RunShellOp(const OpRequest& request, uint64_t seq) { EndUnavailable(*this, request, seq); }

void OpsManager::RunAuthorizedTransfer(const OpRequest& request, uint64_t seq) { EndUnavailable(*this, request, seq); }

void OpsManager::RunAuthorizedDelete(const OpRequest& request, uint64_t seq) { EndUnavailable(*this, request, seq); }

bool OpsManager::PrepareLockRetry(OpRequest& request, uint64_t seq) {
    EndUnavailable(*this, request, seq);
    return false;
}

void OpsManager::UndoLast() {
    OpRequest undo;
    undo.undo = true;
    EndUnavailable(*this, undo, 0);
}

AuthorizationChoice OpsManager::WaitForAuthorization(uint64_t, const std::wstring&, const std::wstring&) {
    // Nothing asks yet: the elevated runners above end before they would.
    return kAuthorizationNoAnswer;
}

void OpsManager::AnswerAuthorization(uint64_t, bool) {
    // No permission question is ever pending until the elevated runners exist, and an answer to
    // none is ignored.
}

// Until the lock-holder lookup lands, a failure is reported as it is, without a holder list, as it
// is when the Restart Manager lists nothing; the slot of an earlier lock retry is emptied, since
// that retry no longer matches the last failure.
LockReport OpsManager::RecordLockHolders(const OpRequest&, uint64_t, HRESULT, const std::wstring&) {
    std::lock_guard lock(statusMutex_);
    hasLockRetry_ = false;
    lockRetrySeq_ = 0;
    lockRetryRequest_ = OpRequest{};
    lockRetryHolders_.clear();
    return LockReport{};
}

std::vector<LockHolder> FindLockHolders(const std::vector<std::wstring>&, const std::wstring&) { return {}; }

// Until the elevated helper's client lands no transfer is handed to it: a transfer the user's own
// rights cannot carry out fails in process with the system's access error.
bool RequiresElevation(const std::vector<std::wstring>&, const std::wstring&, bool, const std::wstring&) {
    return false;
}

void OpsManager::QueueShellVerb(const std::wstring&, const std::wstring&) { ReportShellFailure(kNotAvailable); }

void OpsManager::QueueOpenFrom(const std::wstring&, const std::wstring&) { ReportShellFailure(kNotAvailable); }

void OpsManager::QueueCommandLine(const std::wstring&, const std::wstring&) { ReportShellFailure(kNotAvailable); }

void OpsManager::QueueProperties(const std::wstring&) { ReportShellFailure(kNotAvailable); }

void OpsManager::QueueMultiProperties(const std::vector<std::wstring>&) { ReportShellFailure(kNotAvailable); }

void OpsManager::QueueShellOpen(QueueEntry, bool) { ReportShellFailure(kNotAvailable); }

}  // namespace quorl::ops
