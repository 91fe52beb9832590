// The road of a copy or move that needs administrator rights: the whole request goes to the
// elevated helper, whose progress and conflict questions are relayed through this manager's status
// and prompt as if the transfer ran here.

#include <windows.h>

#include "core/runtime_log.h"
#include "core/ui_language.h"
#include "ops/elevated_client/authorized_requests.h"
#include "ops/ops_manager.h"

namespace quorl::ops {

namespace {

// Policies other than replace and keep both ask, as the helper's default does.
uint32_t HelperPolicy(uint32_t policy) { return policy == 1 || policy == 2 ? policy : 0; }

}  // namespace

bool OpsManager::AskConflict(ConflictItemInfo info, const std::wstring& itemName, uint32_t& choice,
                             bool& applyToAll) {
    uint64_t promptId = 0;
    {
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
    promptWake_.wait(lock, [&] { return transferCancel_.load() || answeredPromptId_ == promptId; });
    hasPendingPrompt_ = false;
    pendingPrompt_ = ConflictItemInfo{};
    if (transferCancel_.load()) return false;
    choice = answerChoice_;
    applyToAll = answerApplyToAll_;
    return true;
}

void OpsManager::RunAuthorizedTransfer(const OpRequest& request, uint64_t seq) {
    const ULONGLONG started = GetTickCount64();
    const bool isMove = request.type == OpType::Move;
    const std::wstring requesting = ui::PickLocalized(L"正在请求管理员授权…", L"Requesting administrator permission…");

    ElevatedTransferCallbacks callbacks;
    callbacks.verify = verifyCopies.load();
    callbacks.on_elevation = [&](bool starting) {
        Update([&](OpStatus& status) {
            status.authorizationState = starting ? 1u : 0u;
            if (!starting) return;
            status.title = requesting;
            status.cancellable = false;
            status.percent = -1.0f;
        });
    };
    callbacks.on_progress = [&](const OpStatus& helper) {
        Update([&](OpStatus& status) {
            status.active = true;
            status.runningElevated = true;
            status.authorizationState = 0;
            status.operationType = request.type;
            status.taskSeq = seq;
            status.phase = helper.phase;
            status.percent = helper.percent;
            status.cancellable = helper.cancellable;
            if (!helper.title.empty()) status.title = helper.title;
            status.message = helper.message;
            status.currentItem = helper.currentItem;
            status.bytesTotal = helper.bytesTotal;
            status.bytesDone = helper.bytesDone;
            status.itemsTotal = helper.itemsTotal;
            status.itemsDone = helper.itemsDone;
            status.byteRate = helper.byteRate;
            status.peakByteRate = helper.peakByteRate;
            status.secondsRemaining = helper.secondsRemaining;
        });
    };
    callbacks.on_conflict = [&](const ConflictItemInfo& question) {
        ConflictItemInfo info = question;
        info.sequence = seq;
        ElevatedConflictAnswer answer;
        if (!AskConflict(info, PathLeafName(info.sourcePath), answer.choice, answer.applyToAll)) {
            answer.choice = kConflictCancel;
        }
        if (answer.choice == kConflictCancel) transferCancel_ = true;
        return answer;
    };
    callbacks.is_paused = [&] { return transferPause_.load(); };

    const ShellTransferResult result =
        BuildAuthorizedTransferRequest(request.sources, request.dest, isMove, ownerWindow.load(), transferCancel_,
                                       HelperPolicy(request.policy), std::move(callbacks), request.name);

    // A declined administrator prompt ends the request before the helper ran anything.
    const bool declined = result.cancelled && result.hr == HRESULT_FROM_WIN32(ERROR_CANCELLED) && !result.changed &&
                          result.completed.empty();
    const bool cancelled = result.cancelled || transferCancel_.load();
    const bool failed = !cancelled && FAILED(result.hr);
    std::wstring message;
    if (declined) {
        message = ui::PickLocalized(L"未获得管理员权限。可以重试授权，或跳过当前项。",
                                    L"Administrator permission was not granted. Retry or skip this item.");
    } else if (cancelled) {
        message = ui::PickLocalized(L"已取消", L"Canceled");
    } else if (failed) {
        message = result.message.empty() ? SystemErrorText(static_cast<int32_t>(result.hr)) : result.message;
    }
    const std::wstring verb = OperationVerb(request.type);
    std::wstring title;
    if (cancelled) title = verb + ui::PickLocalized(L"已取消", L" canceled");
    else if (failed) title = verb + ui::PickLocalized(L"失败", L" failed");
    else title = DescribeRequest(request) + ui::PickLocalized(L" 完成", L" completed");

    if (isMove) {
        for (const std::wstring& source : result.completed) removedSources_.push_back(source);
    }
    if (!result.completed.empty()) {
        OpRequest done = request;
        done.sources = result.completed;
        RecordAffectedPaths(done, seq, result.destinations);
    }
    Update([&](OpStatus& status) {
        status.active = false;
        status.authorizationState = 0;
        status.permissionPromptShown = false;
        status.runningElevated = false;
        status.operationType = request.type;
        status.taskSeq = seq;
        status.phase = cancelled || failed ? kPhaseFailed : kPhaseFinished;
        status.percent = -1.0f;
        status.title = title;
        status.message = message;
        status.cancellable = true;
        ++status.outcomeCounter;
    });
    diag::RecordEvent("file_transfer_authorized_result",
                      {{"task", seq},
                       {"hresult", static_cast<uint32_t>(result.hr)},
                       {"cancelled", cancelled ? 1u : 0u},
                       {"declined", declined ? 1u : 0u},
                       {"completed", static_cast<uint64_t>(result.completed.size())},
                       {"elapsed_ms", static_cast<uint64_t>(GetTickCount64() - started)}},
                      0);
    inProcessTransfer_ = false;
}

AuthorizationChoice OpsManager::WaitForAuthorization(uint64_t taskSeq, const std::wstring& reason,
                                                     const std::wstring& item) {
    {
        std::lock_guard lock(promptMutex_);
        authorizationTask_ = taskSeq;
        authorizationAnswered_ = false;
        authorizationChoice_ = kAuthorizationNoAnswer;
    }
    const std::wstring title = ui::PickLocalized(L"需要管理员权限", L"Administrator permission required");
    Update([&](OpStatus& status) {
        status.authorizationState = 2;
        status.permissionPromptShown = true;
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
        authorizationTask_ = 0;
        authorizationAnswered_ = false;
    }
    diag::RecordEvent("file_operation_permission_choice", {{"task", taskSeq}, {"choice", static_cast<uint32_t>(choice)}},
                      0);
    Update([&](OpStatus& status) {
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
        if (authorizationTask_ == 0 || authorizationAnswered_ || authorizationTask_ != id) return;
        authorizationChoice_ = allow ? kAuthorizationRetry : kAuthorizationSkip;
        authorizationAnswered_ = true;
    }
    promptWake_.notify_all();
}

}  // namespace quorl::ops
