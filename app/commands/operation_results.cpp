#include "app/commands/operation_results.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "app/commands/operation_prompts.h"
#include "app/commands/theme_colours.h"
#include "app/window/app_state.h"
#include "app/window/conflict_prompt.h"
#include "app/window/window_registry.h"
#include "core/chinese_text.h"
#include "core/runtime_log.h"
#include "core/ui_language.h"
#include "ops/op_request.h"
#include "ops/ops_manager.h"
#include "ui/popups/operation_window.h"

namespace quorl {

namespace {

// String-table ids of the outcome toasts.
constexpr int32_t kTextCannotCreateFolder = 1710;
constexpr int32_t kTextCannotCreateFile = 2669;
constexpr int32_t kTextCannotRename = 1712;
constexpr int32_t kTextNoWriteAccess = 1713;
constexpr int32_t kTextNoRenameAccess = 1714;
constexpr int32_t kTextOperationFailed = 1715;
constexpr int32_t kTextNameTaken = 1753;
constexpr int32_t kTextInvalidName = 1330;

using ops::OpType;

// The window state the manager presents in: the notify window's.
AppState* NotifyWindowState(AppState& state) {
    const HWND owner = state.ops.ownerWindow.load();
    if (owner == nullptr) return nullptr;
    if (owner == state.hwnd) return &state;
    return FindRegisteredWindow(owner);
}

ui::OperationWindow* CreatedWindow(AppState& state) {
    return state.operationWindow && state.operationWindow->Handle() != nullptr ? state.operationWindow.get() : nullptr;
}

bool ShowsProgress(AppState& state) {
    const ui::OperationWindow* window = CreatedWindow(state);
    return window != nullptr && window->IsVisible();
}

// Hands the status to the window; its caption names the operation and how far it is, where the
// window itself is not seen: on the taskbar and in the window switcher.
void GiveStatus(ui::OperationWindow& window, const ops::OpStatus& status) {
    window.SetStatus(status);
    std::wstring text = status.title.empty() ? std::wstring(L"Quorl") : status.title;
    if (status.active && status.percent >= 0.0f) {
        text += L" \u2014 " + std::to_wstring(static_cast<int>(std::clamp(status.percent, 0.0f, 100.0f))) + L"%";
    }
    SetWindowTextW(window.Handle(), text.c_str());
}

// Makes the progress window when it is missing and shows the status in it; false when it cannot be
// made.
bool ShowWithStatus(AppState& state, const ops::OpStatus& status, bool activate) {
    const bool existed = CreatedWindow(state) != nullptr;
    if (!EnsureOperationWindow(state)) return false;
    // A window that existed got the status at the start of the presentation already.
    if (!existed) GiveStatus(*state.operationWindow, status);
    state.operationWindow->Show(activate);
    return true;
}

// A callback of the progress window acts on the state of the main window it was made for, found
// again from the window's handle: the state may be gone by the time the user clicks.
template <typename Action>
std::function<void()> ForWindow(HWND window, Action action) {
    return [window, action] {
        if (AppState* state = FindRegisteredWindow(window); state != nullptr) action(*state);
    };
}

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

bool ContainsChinese(const std::wstring& text, const wchar_t* chinese) {
    return Contains(text, chinese) || Contains(text, ui::LocalizeChineseLiteral(chinese));
}

bool IsAccessFailure(const std::wstring& message) {
    return ContainsChinese(message, L"没有权限") || ContainsChinese(message, L"拒绝访问") ||
           Contains(message, L"存取被拒") || Contains(message, L"Access is denied") || message == L"create failed";
}

bool IsCancellation(const std::wstring& message) {
    return MatchesStatusMessage(message, L"已取消", L"Canceled");
}

bool IsNameEditType(uint32_t type) {
    return type == OpType::Rename || type == OpType::NewFolder || type == OpType::NewTextDocument ||
           type == OpType::BatchRename;
}

// The outcome of an ended operation that is not a failure on files in use.
void PresentFailure(AppState& state, const ops::OpStatus& status) {
    if (IsCancellation(status.message)) {
        HideOperationWindow(state);
        return;
    }
    if (IsNameEditType(status.operationType)) {
        HideOperationWindow(state);
        if (status.taskSeq == 0 || status.taskSeq == state.operationResult.handledTask) return;
        state.operationResult.handledTask = status.taskSeq;
        OperationFailureText text = DescribeOperationFailure(status.operationType, status.message);
        if (state.hwnd == nullptr) return;
        state.toast.ShowError(state.hwnd, std::move(text.title), std::move(text.message));
        // Which outcome the user was shown, and for which operation, by the ids of its texts.
        diag::RecordEvent("file_operation_failure_shown",
                          {{"task", status.taskSeq},
                           {"type", status.operationType},
                           {"title_string", static_cast<uint32_t>(text.title_id)},
                           {"message_string", static_cast<uint32_t>(text.message_id)}},
                          0);
        return;
    }
    // A failed transfer or delete shows its failure in the progress window.
    if (!ShowsProgress(state)) ShowWithStatus(state, status, true);
}

}  // namespace

int64_t OperationClockNs() {
    LARGE_INTEGER frequency{};
    LARGE_INTEGER counter{};
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0 || !QueryPerformanceCounter(&counter)) {
        return static_cast<int64_t>(GetTickCount64()) * 1'000'000;
    }
    // Split so that the product stays in range for counters of any frequency.
    const int64_t seconds = counter.QuadPart / frequency.QuadPart;
    const int64_t rest = counter.QuadPart % frequency.QuadPart;
    return seconds * 1'000'000'000 + rest * 1'000'000'000 / frequency.QuadPart;
}

bool MatchesStatusMessage(const std::wstring& message, const wchar_t* chinese, const wchar_t* english) {
    return message == chinese || message == ui::LocalizeChineseLiteral(chinese) || message == english;
}

OperationFailureText DescribeOperationFailure(uint32_t operationType, const std::wstring& message) {
    OperationFailureText text;
    const bool creates = operationType == OpType::NewFolder || operationType == OpType::NewTextDocument;
    text.title_id = operationType == OpType::NewFolder         ? kTextCannotCreateFolder
                    : operationType == OpType::NewTextDocument ? kTextCannotCreateFile
                                                               : kTextCannotRename;
    if (IsAccessFailure(message)) {
        text.message_id = creates ? kTextNoWriteAccess : kTextNoRenameAccess;
    } else if (MatchesStatusMessage(message, L"目标名称已存在", L"The target name already exists")) {
        text.message_id = kTextNameTaken;
    } else if (MatchesStatusMessage(message, L"名称无效", L"Invalid name")) {
        text.message_id = kTextInvalidName;
    } else if (message.empty()) {
        text.message_id = kTextOperationFailed;
    }
    text.title = ui::LocalizedString(text.title_id);
    text.message = text.message_id != 0 ? ui::LocalizedString(text.message_id) : ui::TranslateMessageHead(message);
    return text;
}

bool EnsureOperationWindow(AppState& state) {
    if (CreatedWindow(state) != nullptr) return true;
    if (state.hwnd == nullptr || !IsWindow(state.hwnd)) return false;
    const HWND main = state.hwnd;
    ui::OperationCallbacks callbacks;
    callbacks.cancel = ForWindow(main, [](AppState& s) { s.ops.CancelCurrent(); });
    callbacks.pause = ForWindow(main, [](AppState& s) { s.ops.PauseCurrent(); });
    callbacks.resume = ForWindow(main, [](AppState& s) { s.ops.ResumeCurrent(); });
    // The user closed the window of this operation: it stays closed until another one runs.
    callbacks.dismissed = ForWindow(main, [](AppState& s) {
        s.operationResult.handledTask = s.ops.GetStatus().taskSeq;
        s.operationResult.pinned = false;
    });
    callbacks.retryAuthorization = [main](uint64_t id) {
        if (AppState* s = FindRegisteredWindow(main); s != nullptr) s->ops.AnswerAuthorization(id, true);
    };
    callbacks.skipItem = [main](uint64_t id) {
        if (AppState* s = FindRegisteredWindow(main); s != nullptr) s->ops.AnswerAuthorization(id, false);
    };
    // An older object (one whose window could not be made) goes first.
    state.operationWindow = std::make_unique<ui::OperationWindow>();
    ui::OperationWindow& window = *state.operationWindow;
    const ui::OperationSystemTheme system{app::ExportedAppsUseDarkMode, app::RegistryAppsUseDarkMode,
                                          app::DwmColorization};
    if (!window.Create(main, std::move(callbacks), system)) return false;
    window.SetTheme(state.dark,
                    D2D1_COLOR_F{state.accentColor.r, state.accentColor.g, state.accentColor.b, state.accentColor.a});
    return true;
}

void HideOperationWindow(AppState& state) {
    if (ui::OperationWindow* window = CreatedWindow(state); window != nullptr && window->IsVisible()) window->Hide();
}

void ShowOperationResult(AppState& state, bool prompts) {
    AppState* presenter = NotifyWindowState(state);
    if (presenter == nullptr) return;
    if (presenter != &state) {
        ShowOperationResult(*presenter, prompts);
        return;
    }
    AppState::OperationResultState& result = state.operationResult;
    ops::OpStatus status = state.ops.GetStatus();
    if (ui::OperationWindow* window = CreatedWindow(state); window != nullptr) GiveStatus(*window, status);

    if (status.active && status.taskSeq != result.lastTask) {
        result.lastTask = status.taskSeq;
        result.pinned = false;
        result.finishedSince = 0;
    }

    if (prompts) {
        if (AskPendingConflict(state)) {
            // The question ran a modal loop: the status is read afresh after the answer, and the
            // window may have handed the display to another one meanwhile.
            if (state.ops.ownerWindow.load() != state.hwnd) return;
            status = state.ops.GetStatus();
            if (ui::OperationWindow* window = CreatedWindow(state); window != nullptr) GiveStatus(*window, status);
        }
    }

    const bool lockedCase = !status.active && status.phase == ops::kPhaseFailed && !status.lockHolders.empty() &&
                            status.taskSeq != 0;
    if (lockedCase && prompts && status.taskSeq != result.inUseTask) {
        result.inUseTask = status.taskSeq;
        result.handledTask = status.taskSeq;
        result.pinned = false;
        HideOperationWindow(state);
        ShowFileInUsePrompt(state, status);
        return;
    }

    if (status.taskSeq != 0 && status.taskSeq == result.handledTask && !result.pinned) {
        HideOperationWindow(state);
        return;
    }

    if (status.active) {
        // Only the permission question opens the window by itself while an operation runs; an
        // ordinary copy runs without it.
        if (status.authorizationState != 0 && !ShowsProgress(state)) ShowWithStatus(state, status, false);
        return;
    }
    if (result.pinned) return;
    if (status.phase == ops::kPhaseFinished) {
        if (!ShowsProgress(state)) return;
        const int64_t now = OperationClockNs();
        if (result.finishedSince == 0) result.finishedSince = now;
        if (now - result.finishedSince >= kFinishedWindowLingerNs) HideOperationWindow(state);
        return;
    }
    if (status.phase == ops::kPhaseFailed && !lockedCase) PresentFailure(state, status);
}

void ShowOperationWindow(AppState& state) {
    if (state.hwnd == nullptr) return;
    AppState* presenter = NotifyWindowState(state);
    if (presenter != &state) {
        if (presenter != nullptr) {
            HandOverOperationWindow(*presenter, state);
        } else {
            state.ops.ownerWindow.exchange(state.hwnd);
        }
    }
    const ops::OpStatus status = state.ops.GetStatus();
    if (!status.active && status.title.empty() && status.message.empty()) return;
    if (!EnsureOperationWindow(state)) return;
    state.operationResult.handledTask = 0;
    state.operationResult.pinned = true;
    GiveStatus(*state.operationWindow, status);
    state.operationWindow->Show(true);
}

void HandOverOperationWindow(AppState& from, AppState& to) {
    if (&from == &to || to.hwnd == nullptr) return;
    to.operationResult = from.operationResult;
    const bool shown = ShowsProgress(from);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    bool placed = false;
    if (shown) {
        placed = GetWindowPlacement(from.operationWindow->Handle(), &placement) != FALSE;
        from.operationWindow->Hide();
    }
    to.ops.ownerWindow.exchange(to.hwnd);
    if (!shown || !EnsureOperationWindow(to)) return;
    // The display stays where the user had it.
    if (placed && !to.operationWindow->IsVisible()) to.operationWindow->TakePlacement(placement);
    GiveStatus(*to.operationWindow, to.ops.GetStatus());
    to.operationWindow->Show(false);
}

}  // namespace quorl
