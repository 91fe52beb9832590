// The road of a copy or move that needs administrator rights: the request goes to the elevated
// helper, whose progress and conflict questions are relayed through this manager's status and
// prompt as if the transfer ran here. When permission is not obtained the user may retry, skip
// items or cancel.

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "core/runtime_log.h"
#include "core/ui_language.h"
#include "ops/elevated_client/authorized_requests.h"
#include "ops/elevated_client/elevated_session.h"
#include "ops/ops_manager.h"
#include "ops/transfer_paths.h"

namespace quorl::ops {

namespace {

// Policies other than replace and keep both ask, as the helper's default does.
uint32_t HelperPolicy(uint32_t policy) { return policy == 1 || policy == 2 ? policy : 0; }

bool IsOneOfSources(const std::wstring& path, const std::vector<std::wstring>& sources) {
    // Whole strings are compared without regard to case, so the same folder written with a
    // trailing backslash does not match.
    for (const std::wstring& source : sources) {
        if (_wcsicmp(path.c_str(), source.c_str()) == 0) return true;
    }
    return false;
}

// The helper moved the item away: it is gone from where it was and is at its destination.
bool MovedAwayByHelper(const std::wstring& source, const std::wstring& destination) {
    if (GetFileAttributesW(source.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    // Must be read before another call replaces it. Only the two not-found codes prove that the
    // source is gone; after a denied access, for example, it counts as still there.
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
    return GetFileAttributesW(destination.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The path is one of the folders or lies below one of them.
bool LiesInOneOf(const std::wstring& path, const std::vector<std::wstring>& folders) {
    return std::any_of(folders.begin(), folders.end(), [&](const std::wstring& folder) { return LiesInside(path, folder); });
}

}  // namespace

void OpsManager::SetElevatedSession(ElevatedSession* session) {
    // Null puts the process-wide session back in use. The pointer is borrowed and the lock covers
    // only the pointer, so a session set here must outlive every transfer that has picked it up.
    std::lock_guard lock(statusMutex_);
    elevatedSession_ = session;
}

ElevatedSession& OpsManager::AuthorizedSession() const {
    std::lock_guard lock(statusMutex_);
    return elevatedSession_ != nullptr ? *elevatedSession_ : ElevatedSession::Instance();
}

// Blocks the transfer's thread until the question is answered or the transfer is cancelled. False
// means cancelled, and choice and applyToAll are then left as they came.
bool OpsManager::AskConflict(ConflictItemInfo info, const std::wstring& itemName, uint32_t& choice,
                             bool& applyToAll) {
    uint64_t promptId = 0;
    {
        // The question is stored before the status announces the conflict phase, so whoever reacts
        // to that phase finds it in place. The new id ties an answer to this question alone.
        std::lock_guard lock(promptMutex_);
        promptId = promptCounter_++;
        info.promptId = promptId;
        pendingPrompt_ = info;
        hasPendingPrompt_ = true;
        answeredPromptId_ = 0;
    }
    const std::wstring title = ui::PickLocalized(L"正在等待处理文件冲突", L"Waiting for file conflicts to be resolved");
    Update([&](OpStatus& status) {
        status.phase = kPhaseConflict;
        status.currentItem = itemName;
        status.title = title;
        status.byteRate = 0;
        status.secondsRemaining = 0;
    });
    std::unique_lock lock(promptMutex_);
    // The condition is tested before the first sleep, so an answer given since the status update
    // is not lost. Setting transferCancel_ is not enough to end the wait: promptWake_ has to be
    // notified as well.
    promptWake_.wait(lock, [&] { return transferCancel_.load() || answeredPromptId_ == promptId; });
    hasPendingPrompt_ = false;
    pendingPrompt_ = ConflictItemInfo{};
    // A cancel wins over an answer that arrived at the same time.
    if (transferCancel_.load()) return false;
    choice = answerChoice_;
    applyToAll = answerApplyToAll_;
    return true;
}

// Sends the pieces one after another, repeating a piece while nothing was changed and the user
// chooses to retry, and then folds all results into one final status. The callbacks hold
// references to locals of this method, so the session must not call them once it has returned.
void OpsManager::RunAuthorizedTransfer(const OpRequest& request, uint64_t seq, AuthorizedHandOver handOver) {
    const bool isMove = request.type == OpType::Move;
    // Without pieces the whole request becomes a single one, so the loop below needs no separate
    // case.
    if (handOver.pieces.empty()) handOver.pieces.push_back(HandOverPiece{request.dest, request.sources, request.name});
    uint64_t sourceCount = 0;
    for (const HandOverPiece& piece : handOver.pieces) sourceCount += piece.sources.size();
    const std::wstring authorizing = ui::PickLocalized(L"正在获取文件操作权限…", L"Authorizing file operations…");
    Update([&](OpStatus& status) {
        status.cancellable = true;
        status.phase = kPhaseRunning;
        status.itemsTotal = request.sources.size();
        status.title = authorizing;
    });
    const ULONGLONG started = GetTickCount64();
    const std::wstring requesting = ui::PickLocalized(L"正在请求管理员授权…", L"Requesting administrator permission…");

    std::wstring lastHelperMessage;
    bool progressSeen = false;
    ElevatedTransferCallbacks callbacks;
    // Read once here: switching the setting during the transfer does not affect it.
    callbacks.verify = verifyCopies.load();
    callbacks.on_elevation = [&](bool elevating) {
        Update([&](OpStatus& status) {
            // When elevation ends, only the state and the permission to cancel change back;
            // percent and title stay until a later update replaces them.
            status.authorizationState = elevating ? 1u : 0u;
            status.cancellable = !elevating;
            if (!elevating) return;
            status.percent = -1.0f;
            status.title = requesting;
        });
    };
    callbacks.on_progress = [&](const OpStatus& helper) {
        progressSeen = true;
        // Kept for the final message, which falls back to it when the result carries no text of
        // its own.
        if (!helper.message.empty()) lastHelperMessage = helper.message;
        Update([&](OpStatus& status) {
            // What the helper reports is the whole state; what it does not carry arrives cleared.
            OpStatus merged = helper;
            // These fields belong to the task as this process knows it. Without carrying them
            // over, each report would blank the two path texts and replace the outcome counter
            // with the helper's.
            merged.sourceText = std::move(status.sourceText);
            merged.destinationText = std::move(status.destinationText);
            merged.outcomeCounter = status.outcomeCounter;
            merged.operationType = request.type;
            merged.taskSeq = seq;
            merged.active = true;
            // The helper's copy counts bytes, as one here does: the window shows its speed, time
            // left and graph from them.
            merged.progressUnit = kUnitBytes;
            status = std::move(merged);
        });
    };
    callbacks.on_conflict = [&](const ConflictItemInfo& question) {
        ConflictItemInfo info = question;
        info.sequence = seq;
        ElevatedConflictAnswer answer;
        if (!AskConflict(info, info.sourcePath, answer.choice, answer.applyToAll)) {
            answer = ElevatedConflictAnswer{};
        }
        // A cancel chosen in the prompt ends the whole transfer and not just this item: the flag
        // stops the loops below and makes the final status read as cancelled.
        if (answer.choice == kConflictCancel) transferCancel_ = true;
        return answer;
    };
    callbacks.is_paused = [&] { return transferPause_.load(); };

    ElevatedSession& session = AuthorizedSession();
    uint64_t skipped = 0;
    // What the helper's requests did, together; the first failure or a cancel ends the rest.
    ShellTransferResult result;
    std::vector<std::wstring> sent;
    for (const HandOverPiece& piece : handOver.pieces) {
        if (transferCancel_.load()) break;
        std::vector<std::wstring> remaining = piece.sources;
        ShellTransferResult attempt;
        while (!remaining.empty() && !transferCancel_.load()) {
            // Each attempt starts afresh, so the message and item count used at the end come from
            // the last attempt and not from an earlier refused one.
            lastHelperMessage.clear();
            progressSeen = false;
            // A new name belongs to the one source it was given for.
            const std::wstring name = remaining.size() == piece.sources.size() ? piece.name : std::wstring();
            attempt = BuildAuthorizedTransferRequest(session, remaining, piece.dest, isMove, ownerWindow.load(),
                                                     transferCancel_, HelperPolicy(request.policy), callbacks, name);
            // Only an attempt that changed nothing can be made again: permission was not obtained, the
            // helper did not start or the request was refused before it ran.
            if (!FAILED(attempt.hr) || attempt.changed || transferCancel_.load()) break;
            const std::wstring question =
                !attempt.message.empty()
                    ? attempt.message
                    : ui::PickLocalized(L"未获得管理员权限。可以重试授权，或跳过当前项。",
                                        L"Administrator permission was not granted. Retry or skip this item.");
            bool retry = false;
            // Permission is asked for the front item, one item at a time. With three sources, two
            // skips and then a retry leave skipped at 2 and send only the third; three skips empty
            // the list.
            while (!transferCancel_.load() && !remaining.empty()) {
                const AuthorizationChoice choice = WaitForAuthorization(seq, question, remaining.front());
                if (choice == kAuthorizationRetry) {
                    retry = true;
                    break;
                }
                // No answer comes back when the transfer was cancelled. Both loops then end and
                // the failed attempt stands as the result.
                if (choice != kAuthorizationSkip) break;
                remaining.erase(remaining.begin());
                ++skipped;
            }
            // The refusal concerned items that have all been skipped by now. Clearing the attempt
            // keeps its error from ending the pieces that follow and from being reported as the
            // outcome.
            if (remaining.empty()) {
                attempt = ShellTransferResult{};
                break;
            }
            if (!retry) break;
        }
        // Skipped items have left the list, so the check for moved sources further down cannot
        // count them.
        sent.insert(sent.end(), remaining.begin(), remaining.end());
        result.completed.insert(result.completed.end(), attempt.completed.begin(), attempt.completed.end());
        result.destinations.insert(result.destinations.end(), attempt.destinations.begin(),
                                   attempt.destinations.end());
        result.changed = result.changed || attempt.changed;
        result.cancelled = result.cancelled || attempt.cancelled;
        // Only the code and message are taken from the failed piece. The lists gathered from
        // earlier pieces stay, so what those completed is still recorded for undo.
        if (FAILED(attempt.hr) || attempt.cancelled) {
            result.hr = attempt.hr;
            result.message = attempt.message;
            break;
        }
    }

    // The flag alone may carry the cancel, as when it stops the loop before the next piece is
    // sent.
    const bool cancelled = result.cancelled || transferCancel_.load();
    diag::RecordEvent("file_transfer_authorized_result",
                      {{"task", seq},
                       {"hresult", static_cast<uint32_t>(result.hr)},
                       {"cancelled", cancelled ? 1u : 0u},
                       {"completed", static_cast<uint64_t>(result.completed.size())},
                       {"requests", static_cast<uint64_t>(handOver.pieces.size())},
                       {"elapsed_ms", static_cast<uint64_t>(GetTickCount64() - started)}},
                      0);
    if (result.changed && (result.completed.empty() || FAILED(result.hr) || cancelled)) {
        // Panes on either side show what the helper changed although the operation did not finish.
        AffectedPathRecord touched;
        touched.seq = seq;
        touched.type = request.type;
        touched.sources = request.sources;
        // The destination is named as a whole, since an interrupted run may have changed things
        // that the completed list does not hold.
        touched.targets = {request.dest};
        touched.done = true;
        QueueOperationPaths(std::move(touched));
    }
    if (isMove) {
        // The lists are read as pairs by index. The shorter one sets the limit, so a completed
        // item without a destination is not taken for a removed source.
        const size_t pairs = std::min(result.completed.size(), result.destinations.size());
        for (size_t i = 0; i < pairs; ++i) {
            // Only the items sent count: what lies inside them moved with them.
            if (IsOneOfSources(result.completed[i], sent) &&
                MovedAwayByHelper(result.completed[i], result.destinations[i])) {
                removedSources_.push_back(result.completed[i]);
            }
        }
    }
    // What ran here before the hand-over and what the helper did make one record, and one undo step.
    std::vector<std::wstring> completedSources;
    std::vector<std::wstring> completedTargets;
    // If C:\a\x.txt and C:\b.txt were done here and the helper then finished C:\a, the record
    // lists C:\b.txt and C:\a.
    for (size_t i = 0; i < handOver.doneSources.size() && i < handOver.doneTargets.size(); ++i) {
        // A folder the helper finished covers what of it was done here; undo takes it as one.
        if (LiesInOneOf(handOver.doneSources[i], result.completed)) continue;
        completedSources.push_back(handOver.doneSources[i]);
        completedTargets.push_back(handOver.doneTargets[i]);
    }
    completedSources.insert(completedSources.end(), result.completed.begin(), result.completed.end());
    completedTargets.insert(completedTargets.end(), result.destinations.begin(), result.destinations.end());
    // Runs before the record is made. Its last argument is true only when no piece failed, nothing
    // was cancelled and nothing was skipped.
    if (handOver.settle) {
        handOver.settle(completedSources, completedTargets, !FAILED(result.hr) && !cancelled && skipped == 0);
    }
    if (!completedSources.empty()) {
        OpRequest done = request;
        // The sources are replaced to match the targets passed along. Giving the targets
        // explicitly also keeps RecordAffectedPaths from deriving them from the request, and lets
        // undo store them as results.
        done.sources = completedSources;
        RecordAffectedPaths(done, seq, completedTargets);
    }

    // The most specific text wins: the result's message, then the helper's last one, then the
    // system's text for the code. It is shown only for a failure that was not a cancel.
    std::wstring message = result.message;
    if (message.empty()) message = lastHelperMessage;
    if (message.empty()) {
        message = FAILED(result.hr) && !cancelled
                      ? SystemErrorText(static_cast<int32_t>(result.hr))
                      : ui::PickLocalized(L"文件操作失败", L"File operation failed");
    }
    const uint64_t pairsDone = result.completed.size();
    // Skips are counted over all pieces: with pieces of two and one sources it takes three skips.
    // If only some were skipped, the ordinary completion title appears.
    const bool allSkipped = skipped != 0 && skipped == sourceCount;
    const std::wstring canceledText = ui::PickLocalized(L"已取消", L"Canceled");
    const std::wstring failedText = ui::PickLocalized(L"文件操作失败", L"File operation failed");
    const std::wstring completedText = allSkipped ? ui::PickLocalized(L"已跳过所选项目", L"Selected items skipped")
                                                  : ui::PickLocalized(L"文件操作完成", L"File operation completed");
    Update([&](OpStatus& status) {
        ++status.outcomeCounter;
        status.authorizationState = 0;
        status.permissionPromptShown = false;
        status.active = false;
        // Without a progress report from the last attempt, the completed items serve as the count.
        // The total is then raised if needed: a total of 1 with 3 items done becomes 3.
        if (!progressSeen) status.itemsDone = pairsDone;
        status.itemsTotal = std::max(status.itemsTotal, status.itemsDone);
        status.byteRate = 0;
        status.secondsRemaining = 0;
        // Tested before the error code because a cancelled run may carry a failure as well. Both
        // end in kPhaseFailed and differ only in their texts.
        if (cancelled) {
            status.phase = kPhaseFailed;
            status.message = canceledText;
            status.title = canceledText;
        } else if (FAILED(result.hr)) {
            status.phase = kPhaseFailed;
            status.message = message;
            status.title = failedText;
        } else {
            status.phase = kPhaseFinished;
            status.percent = 100;
            status.message.clear();
            status.title = completedText;
        }
    });
    inProcessTransfer_ = false;
}

// Asks about one item after a refused attempt and blocks until AnswerAuthorization names this task
// or the transfer is cancelled. A cancel gives kAuthorizationNoAnswer even if an answer came too.
AuthorizationChoice OpsManager::WaitForAuthorization(uint64_t taskSeq, const std::wstring& reason,
                                                     const std::wstring& item) {
    {
        // The question is opened before the status shows it: AnswerAuthorization drops answers
        // while authorizationTask_ is 0, so in the other order a quick reply could be lost and the
        // wait would go on.
        std::lock_guard lock(promptMutex_);
        authorizationTask_ = taskSeq;
        authorizationAnswered_ = false;
        authorizationChoice_ = kAuthorizationNoAnswer;
    }
    const std::wstring title = ui::PickLocalized(L"需要管理员权限", L"Administrator permission required");
    Update([&](OpStatus& status) {
        status.authorizationState = 2;
        status.permissionPromptShown = true;
        status.runningElevated = false;
        status.cancellable = false;
        status.phase = kPhaseRunning;
        status.message = reason;
        status.currentItem = item;
        status.title = title;
        status.byteRate = 0;
        status.secondsRemaining = 0;
    });
    AuthorizationChoice choice = kAuthorizationNoAnswer;
    {
        std::unique_lock lock(promptMutex_);
        promptWake_.wait(lock, [&] { return authorizationAnswered_ || transferCancel_.load(); });
        if (authorizationAnswered_ && !transferCancel_.load()) {
            choice = static_cast<AuthorizationChoice>(authorizationChoice_);
        }
        // Closes the question, so an answer arriving between two questions finds no task and is
        // dropped.
        authorizationTask_ = 0;
        authorizationAnswered_ = false;
    }
    diag::RecordEvent("file_operation_permission_choice", {{"task", taskSeq}, {"choice", static_cast<uint32_t>(choice)}},
                      0);
    Update([&](OpStatus& status) {
        // After a retry the authorization state and prompt flag stay set until later updates
        // replace them; any other outcome clears them at once.
        if (choice == kAuthorizationRetry) {
            status.runningElevated = true;
        } else {
            status.authorizationState = 0;
            status.permissionPromptShown = false;
            status.runningElevated = false;
        }
    });
    return choice;
}

void OpsManager::AnswerAuthorization(uint64_t id, bool allow) {
    {
        std::lock_guard lock(promptMutex_);
        // The first answer counts and later ones are ignored. The id is the task's sequence
        // number, and 0 stands for no open question.
        if (authorizationTask_ == 0 || authorizationAnswered_ || authorizationTask_ != id) return;
        authorizationChoice_ = allow ? kAuthorizationRetry : kAuthorizationSkip;
        authorizationAnswered_ = true;
    }
    // AskConflict waits on the same condition variable, so all waiters are woken and each tests
    // its own condition.
    promptWake_.notify_all();
}

}  // namespace quorl::ops
