// Deletes to the Recycle Bin and for good, one item at a time: in this process, or through the
// elevated helper when the user's own rights do not reach the item. When the helper cannot be had,
// the user may retry, skip the item or cancel; the first item that finally fails stops the rest.

#include <windows.h>
#include <sherrors.h>

#include <algorithm>
#include <string>
#include <utility>

#include "core/runtime_log.h"
#include "core/ui_language.h"
#include "ops/delete_failure_text.h"
#include "ops/elevated_client/authorized_requests.h"
#include "ops/elevated_client/elevated_session.h"
#include "ops/in_process_delete.h"
#include "ops/lock_holders.h"
#include "ops/ops_manager.h"

namespace quorl::ops {

namespace {

// ERROR_ELEVATION_REQUIRED, which the headers of this tool chain do not name.
constexpr DWORD kElevationRequired = 740;

// The refusals of the user's rights, which send an item to the helper instead of failing it.
bool IsRightsRefusal(HRESULT hr) {
    // Compares exact codes. Any other failure, such as a file in use, is not a refusal and does
    // not send the item to the helper.
    return hr == E_ACCESSDENIED || hr == HRESULT_FROM_WIN32(kElevationRequired) ||
           hr == HRESULT_FROM_WIN32(ERROR_PRIVILEGE_NOT_HELD) || hr == COPYENGINE_E_ACCESS_DENIED_SRC ||
           hr == COPYENGINE_E_ACCESS_DENIED_DEST;
}

}  // namespace

// Each item is tried on its own, so the loop knows exactly which are gone, skipped or failed. The
// final status is written here in full, for a finish, a failure and a cancel alike.
void OpsManager::RunAuthorizedDelete(const OpRequest& request, uint64_t seq) {
    {
        // A cancel that came before the delete began is honoured.
        std::lock_guard lock(promptMutex_);
        transferCancel_ = requestCancel_.load();
        transferPause_ = false;
        inProcessTransfer_ = true;
    }
    Update([](OpStatus& status) { status.cancellable = false; });
    const bool permanent = request.type == OpType::PermanentDelete;
    const uint64_t started = GetTickCount64();
    const size_t total = request.sources.size();
    // Made once and used for every item's rights question below.
    const AccessProbe probe = TransferAccessProbe();
    ElevatedSession& session = AuthorizedSession();

    std::vector<std::wstring> deleted;
    uint64_t skipped = 0;
    HRESULT lastFailure = S_OK;
    std::wstring failureText;
    std::wstring promptText;
    // Unlike retrying, which is reset for each item, this lasts from one item to the next: after a
    // skip, the next item that needs the helper asks the user before the helper is requested
    // again.
    bool askFirst = false;
    bool retrying = false;
    TransferRateEstimator estimator;
    estimator.Reset(started, 0);

    auto rateUpdate = [&](OpStatus& status) {
        // Skipped items leave the amount to be done: 10 items with 2 skipped give 8. The minimum
        // keeps the unsigned subtraction from wrapping below zero.
        estimator.Update(GetTickCount64(), deleted.size(), total - std::min<uint64_t>(skipped, total));
        status.itemRate = estimator.rate;
        status.peakItemRate = std::max(status.peakItemRate, estimator.rate);
        status.secondsRemaining = estimator.secondsRemaining;
    };
    std::wstring itemPath;
    // Both ways of deleting report through this function, which turns the share of one item into
    // the share of the whole request.
    auto itemProgress = [&](const std::wstring& path, float percentage) {
        if (retrying) {
            // The end of the Windows prompt is no progress; the first real step is.
            if (percentage <= 0) return;
            retrying = false;
        }
        // A negative percentage means that the item's share is unknown and counts as nothing done.
        const double fraction = percentage < 0 ? 0.0 : percentage / 100.0;
        Update([&](OpStatus& status) {
            status.authorizationState = 0;
            status.runningElevated = false;
            status.currentItem = path.empty() ? itemPath : path;
            status.itemsDone = deleted.size();
            // Skipped items move the bar but are not counted in itemsDone. With 4 items, 1
            // deleted, 1 skipped and the current one at 50, this gives 2.5 * 100 / 4 = 62.5.
            status.percent = static_cast<float>((static_cast<double>(deleted.size() + skipped) + fraction) * 100.0 /
                                                static_cast<double>(total));
            rateUpdate(status);
        });
    };
    const std::wstring requesting = ui::PickLocalized(L"正在请求管理员授权…", L"Requesting administrator permission…");
    const std::wstring deleting = ui::PickLocalized(L"正在删除…", L"Deleting…");

    for (size_t i = 0; i < total && !transferCancel_.load(); ++i) {
        // Declared outside the loop because itemProgress holds a reference to it and uses it when
        // a report names no path.
        itemPath = request.sources[i];
        Update([&](OpStatus& status) {
            status.currentItem = itemPath;
            status.message.clear();
            status.phase = kPhaseRunning;
        });
        retrying = false;
        ElevatedTransferCallbacks callbacks;
        callbacks.on_elevation = [&](bool elevating) {
            // While retrying, the end of the Windows prompt leaves the question's status until real
            // progress comes.
            if (retrying && !elevating) return;
            Update([&](OpStatus& status) {
                status.runningElevated = false;
                status.authorizationState = elevating ? 1u : 0u;
                status.title = elevating ? requesting : deleting;
            });
        };
        // Only the path and the percentage are taken from the helper's status; its percentage
        // covers this one item.
        callbacks.on_progress = [&](const OpStatus& helper) { itemProgress(helper.currentItem, helper.percent); };
        // An item already known to need administrator rights skips the attempt in this process. A
        // wrong no is corrected below, when the attempt is refused.
        bool needsElevated = NeedsAdministratorRights({itemPath}, std::wstring(), true, std::wstring(), probe);

        ShellTransferResult result;
        // Each pass is one attempt at the same item. It goes round again only to switch to the
        // helper or after the user chose to retry.
        for (;;) {
            bool elevatedAttempt = false;
            if (needsElevated) {
                if (askFirst) {
                    const AuthorizationChoice choice = WaitForAuthorization(seq, promptText, itemPath);
                    if (choice == kAuthorizationNoAnswer) break;
                    if (choice == kAuthorizationSkip) {
                        ++skipped;
                        // A fresh result removes the refusal of an earlier attempt, which the test
                        // after the loop would otherwise take for a failure that ends the request.
                        result = ShellTransferResult{};
                        break;
                    }
                    askFirst = false;
                }
                elevatedAttempt = true;
                result = BuildAuthorizedDeleteRequest(session, {itemPath}, permanent, ownerWindow.load(),
                                                      transferCancel_, callbacks);
            } else {
                result = DeleteWithFileOperation({itemPath}, permanent, ownerWindow.load(), &transferCancel_,
                                                 itemProgress);
            }
            // Switching is allowed only while nothing has changed. needsElevated then stays true
            // for this item, so the switch happens at most once.
            if (!elevatedAttempt && !result.changed && !result.cancelled && IsRightsRefusal(result.hr)) {
                needsElevated = true;
                continue;
            }
            // The question below is reached only by a failed helper attempt that changed nothing.
            // A failure in this process for other reasons leaves the loop and ends the request.
            if (!FAILED(result.hr) || result.changed || transferCancel_.load() || !elevatedAttempt) break;
            // The helper could not be had and nothing changed: the user decides.
            promptText = DescribeDeleteFailure(result);
            const AuthorizationChoice choice = WaitForAuthorization(seq, promptText, itemPath);
            if (choice == kAuthorizationRetry) {
                retrying = true;
                continue;
            }
            if (choice == kAuthorizationSkip) {
                ++skipped;
                askFirst = true;
                result = ShellTransferResult{};
            }
            break;
        }

        // Added even when the result is a failure, so the parts that did go are counted and
        // recorded.
        deleted.insert(deleted.end(), result.completed.begin(), result.completed.end());
        Update([&](OpStatus& status) {
            status.authorizationState = 0;
            status.runningElevated = false;
            status.itemsDone = deleted.size();
            rateUpdate(status);
        });
        if (result.changed && (FAILED(result.hr) || result.cancelled)) {
            // The item's folder shows what became of it.
            AffectedPathRecord touched;
            touched.seq = seq;
            touched.type = request.type;
            touched.sources = {itemPath};
            touched.done = true;
            QueueOperationPaths(std::move(touched));
        }
        // A cancel inside the shell's engine or the helper stops the whole operation.
        if (result.cancelled && !IsRightsRefusal(result.hr)) transferCancel_ = true;
        if (FAILED(result.hr)) {
            lastFailure = result.hr;
            failureText = DescribeDeleteFailure(result);
            break;
        }
    }

    if (!deleted.empty()) {
        // What is really gone is what an undo brings back.
        OpRequest done = request;
        done.sources = deleted;
        RecordAffectedPaths(done, seq);
    }
    // Read once, so that the lock lookup, the log entry and the final status agree even if a
    // cancel arrives in between.
    const bool cancelled = transferCancel_.load();
    LockReport report;
    // A cancel is no sign of a locked item, so holders are looked up only for a real failure.
    if (FAILED(lastFailure) && !cancelled) report = RecordLockHolders(request, seq, lastFailure, failureText);
    diag::RecordEvent("file_delete_result",
                      {{"task", seq},
                       {"permanent", permanent ? 1u : 0u},
                       {"hresult", static_cast<uint32_t>(lastFailure)},
                       {"cancelled", cancelled ? 1u : 0u},
                       {"completed", deleted.size()},
                       {"skipped", skipped},
                       {"elapsed_ms", GetTickCount64() - started}},
                      FAILED(lastFailure) && !cancelled ? diag::kSeverityFailure : 1);

    const std::wstring canceledText = ui::PickLocalized(L"已取消", L"Canceled");
    // Skipped items do not make the request fail: with 3 skipped it ends as finished, with the
    // number at the end of the title.
    const std::wstring finishedText =
        skipped == 0 ? ui::PickLocalized(L"删除完成", L"Deletion completed")
                     : ui::PickLocalized(L"删除结束，已跳过 ", L"Deletion finished; skipped ") + std::to_wstring(skipped);
    const uint64_t count = deleted.size();
    Update([&](OpStatus& status) {
        status.active = false;
        status.cancellable = false;
        status.authorizationState = 0;
        status.permissionPromptShown = false;
        ++status.outcomeCounter;
        status.itemsDone = count;
        status.byteRate = 0;
        status.itemRate = 0;
        status.secondsRemaining = 0;
        status.lockHolderText = report.path;
        status.lockHolders = report.holders;
        // A cancel takes precedence over a failure. Neither touches percent, so the bar stays
        // where the work stopped.
        if (cancelled || FAILED(lastFailure)) {
            status.phase = kPhaseFailed;
            status.message = cancelled ? canceledText : failureText;
            status.title = status.message;
        } else {
            status.phase = kPhaseFinished;
            status.percent = 100;
            status.message.clear();
            status.title = finishedText;
        }
    });
    // Cleared only after the final status is written, so the flag covers the whole run.
    inProcessTransfer_ = false;
}

}  // namespace quorl::ops
