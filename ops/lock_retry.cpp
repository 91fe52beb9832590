// The manager's side of files in use: the failed request is kept for a retry with the processes
// that held its files, and a retry ends the chosen ones before the request runs again.

#include <utility>

#include "core/ui_language.h"
#include "ops/lock_holders.h"
#include "ops/ops_manager.h"
#include "ops/transfer_utilities.h"

namespace quorl::ops {

namespace {

constexpr size_t kLockFileLimit = 256;
// Given to each holder separately, so a list of three can hold a retry up for about 15 seconds
// before the request runs.
constexpr uint32_t kEndProcessWaitMs = 5000;

// Fills the unit of a failure status for a request that never started, so no runner has chosen
// one. Types outside both groups, such as Rename, get no unit.
uint32_t LockRetryProgressUnit(uint32_t type) {
    switch (type) {
        case OpType::Copy:
        case OpType::Move:
        case OpType::EmptyRecycleBin:
            return kUnitBytes;
        case OpType::Delete:
        case OpType::PermanentDelete:
        case OpType::Restore:
            return kUnitItems;
        default:
            return kUnitNone;
    }
}

// When one of these types succeeds its sources are gone, so a source that is already missing could
// pass for a success. PrepareLockRetry checks the sources only for them.
bool RemovesSources(uint32_t type) {
    return type == OpType::Move || type == OpType::Delete || type == OpType::PermanentDelete;
}

}  // namespace

LockReport OpsManager::RecordLockHolders(const OpRequest& request, uint64_t seq, HRESULT result,
                                         const std::wstring& message) {
    LockReport report;
    // Relies on the numbering of OpType: Copy to Rename are 0 to 4. NewFolder (5) and above keep
    // an empty report and so take the clearing branch below.
    if (request.type <= OpType::Rename) {
        report = ExplainLock(result, message, request.sources, ProgramOwnFolder(), kLockFileLimit);
    }
    // Taken only after ExplainLock has returned, so nobody waiting for the status is held up by
    // the search for holders.
    std::lock_guard lock(statusMutex_);
    // A failure without holders also discards the retry kept from an earlier failure; otherwise
    // that older request could still be repeated.
    if (report.holders.empty()) {
        report.path.clear();
        hasLockRetry_ = false;
        lockRetrySeq_ = 0;
        lockRetryRequest_ = OpRequest{};
        lockRetryHolders_.clear();
        return report;
    }
    lockRetrySeq_ = seq;
    lockRetryRequest_ = request;
    // PrepareLockRetry reads the processes to end from the request itself, so the kept copy has to
    // carry them.
    lockRetryRequest_.lockHolders = report.holders;
    lockRetryHolders_ = report.holders;
    hasLockRetry_ = true;
    return report;
}

// True means the request should run, perhaps with fewer sources than before. False means it must
// not run: the final failed status has already been published here.
bool OpsManager::PrepareLockRetry(OpRequest& request, uint64_t seq) {
    // Takes the list out of the request, so what runs afterwards no longer names processes to end.
    const std::vector<LockHolder> holders = std::exchange(request.lockHolders, {});
    if (!holders.empty()) {
        const std::wstring title =
            ui::PickLocalized(L"正在结束占用文件的进程…", L"Ending the processes that are using the files…");
        Update([&](OpStatus& status) {
            status.active = true;
            status.operationType = request.type;
            status.taskSeq = seq;
            status.phase = kPhaseRunning;
            status.percent = -1.0f;
            status.title = title;
            status.message.clear();
            status.lockHolderText.clear();
            status.lockHolders.clear();
        });
    }
    std::wstring failure;
    for (const LockHolder& holder : holders) {
        uint32_t error = 0;
        const uint32_t outcome = holder.EndProcess(kEndProcessWaitMs, &error);
        // A holder that left by itself is as good as one ended here. Any other outcome stops the
        // loop, and holders ended before that stay ended.
        if (outcome == kProcessEnded || outcome == kProcessAlreadyGone) continue;
        failure = ui::PickLocalized(L"无法结束进程 ", L"Could not end process ") + DescribeLockHolder(holder);
        if (outcome == kProcessDidNotExit) {
            failure += ui::PickLocalized(L" | 进程没有及时退出", L" | The process did not exit in time");
        } else if (error != 0) {
            failure += L" | " + SystemErrorText(static_cast<int32_t>(error));
        }
        break;
    }
    std::wstring missing;
    if (failure.empty()) {
        if (!RemovesSources(request.type)) return true;
        std::vector<std::wstring> remaining;
        // Keeps the order of the sources that still exist. A move of a, b and c with b gone goes
        // on with a and c; only when all three are gone does the retry fail, with one text per
        // missing path.
        for (std::wstring& source : request.sources) {
            if (GetFileAttributesW(source.c_str()) != INVALID_FILE_ATTRIBUTES) {
                remaining.push_back(std::move(source));
            } else {
                if (!missing.empty()) missing += L"; ";
                missing += SystemErrorText(ERROR_FILE_NOT_FOUND) + L" | " + source;
            }
        }
        request.sources = std::move(remaining);
        if (!request.sources.empty()) return true;
    }
    // Sources that are gone were not moved or deleted by this request: whoever took them away, the
    // user is told they were missing instead of being shown a success.
    const std::wstring message = failure.empty() ? missing : failure;
    const std::wstring title = OperationVerb(request.type) + L" failed";
    Update([&](OpStatus& status) {
        status.active = false;
        status.operationType = request.type;
        status.taskSeq = seq;
        status.currentItem.clear();
        status.lockHolderText.clear();
        status.lockHolders.clear();
        status.byteRate = 0;
        status.itemRate = 0;
        status.secondsRemaining = 0;
        status.progressUnit = LockRetryProgressUnit(request.type);
        status.phase = kPhaseFailed;
        status.percent = -1.0f;
        status.message = message;
        status.title = title;
        // Lets a reader notice a second failure whose texts are the same as the first.
        ++status.outcomeCounter;
    });
    return false;
}

}  // namespace quorl::ops
