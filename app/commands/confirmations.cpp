/*
 * Asks the user before history or diagnostics are cleared or exported, and reduces each dialog's
 * answer to a bool or flags. The functions here fill in a dialog description, show it over the
 * window and compare the returned answer code. The clearing itself and the export are left to the
 * caller.
 */
#include "app/commands/confirmations.h"

#include "app/window/app_state.h"
#include "core/ui_language.h"
#include "ui/popups/confirm_dialog.h"

namespace quorl {

namespace {

constexpr int32_t kQuestionTextClearDiagnostics = 1289;
constexpr int32_t kQuestionTextClearDiagnosticsQuestion = 1291;
constexpr int32_t kQuestionTextExportDiagnostics = 1292;
constexpr int32_t kQuestionTextExportServiceQuestion = 1294;
constexpr int32_t kQuestionTextClearAll = 1108;
constexpr int32_t kQuestionTextClearRecentQuestion = 1684;
constexpr int32_t kQuestionTextClearRecent = 1685;
constexpr int32_t kQuestionTextIncludeService = 2424;
constexpr int32_t kQuestionTextQuorlOnly = 2425;

// The focused button when a question opens: the secondary one, so that Enter keeps what is there.
constexpr uint32_t kQuestionFocusSecondary = 0;
// The alternate button focused.
constexpr uint32_t kQuestionFocusAlternate = 2;
constexpr int32_t kQuestionToneQuestion = 2;
constexpr int32_t kQuestionToneWarning = 3;

// Every question goes through here, so all of them take the window's theme and accent colour.
int32_t AskOverWindow(AppState& state, const ui::ConfirmDialogSpec& spec) {
    const D2D1_COLOR_F accent{state.accentColor.r, state.accentColor.g, state.accentColor.b, state.accentColor.a};
    return ui::ShowConfirmDialog(state.hwnd, spec, state.dark, accent);
}

// The arguments are string ids, looked up on each call, so the texts follow the interface language
// at that time.
ui::ConfirmDialogSpec DestructiveQuestion(int32_t title, int32_t message, int32_t primary) {
    ui::ConfirmDialogSpec spec;
    spec.title = ui::LocalizedString(title);
    spec.message = ui::LocalizedString(message);
    spec.primary_label = ui::LocalizedString(primary);
    spec.destructive = true;
    spec.default_button = kQuestionFocusSecondary;
    return spec;
}

}  // namespace

bool ConfirmClearCrashDiagnostics(AppState& state) {
    // Only the primary button counts as consent; any other answer, closing the dialog included,
    // gives false.
    return AskOverWindow(state, DestructiveQuestion(kQuestionTextClearDiagnostics, kQuestionTextClearDiagnosticsQuestion,
                                                    kQuestionTextClearDiagnostics)) == ui::kConfirmAnsweredPrimary;
}

bool ConfirmClearRecentHistory(AppState& state) {
    return AskOverWindow(state, DestructiveQuestion(kQuestionTextClearRecent, kQuestionTextClearRecentQuestion, kQuestionTextClearAll)) ==
           ui::kConfirmAnsweredPrimary;
}

bool AskDiagnosticsExportOptions(AppState& state, bool& includeService, bool& includeDumps) {
    ui::ConfirmDialogSpec dumps;
    dumps.title = ui::LocalizedString(kQuestionTextExportDiagnostics);
    dumps.message = ui::PickLocalized(
        L"导出脱敏错误事件、程序版本、服务状态和磁盘空间，供反馈问题。默认不包含文件路径、搜索内容或内存转储。"
        L"若需要排查崩溃，可选择包含转储；转储可能包含私人信息。请检查生成的 ZIP 后再发送。",
        L"Export sanitized error events, application versions, service status and disk space. File paths, searches "
        L"and memory dumps are excluded by default. For crash analysis, you can include dumps, which may contain "
        L"private information. Review the ZIP before sharing.");
    dumps.primary_label = ui::PickLocalized(L"导出普通诊断", L"Export basic diagnostics");
    dumps.alternate_label = ui::PickLocalized(L"同时包含崩溃转储", L"Include crash dumps");
    dumps.tone = kQuestionToneWarning;
    dumps.default_button = kQuestionFocusSecondary;
    const int32_t withDumps = AskOverWindow(state, dumps);
    // Cancelling has to be told apart from the primary answer, which means an export without dumps
    // and goes on to the second question.
    if (withDumps == ui::kConfirmCancelled) return false;
    // Written before the second question is asked, so it may have changed even when the function
    // returns false. Callers should read the two flags only after true.
    includeDumps = withDumps == ui::kConfirmAnsweredAlternate;

    ui::ConfirmDialogSpec service;
    service.title = ui::LocalizedString(kQuestionTextExportDiagnostics);
    service.message = ui::LocalizedString(kQuestionTextExportServiceQuestion);
    service.primary_label = ui::LocalizedString(kQuestionTextIncludeService);
    service.alternate_label = ui::LocalizedString(kQuestionTextQuorlOnly);
    service.tone = kQuestionToneQuestion;
    // The shield: choosing the service asks for administrator rights.
    service.icon_glyph = L"\xE7EF";
    // Here the focus is on the answer that leaves the service out, so a plain Enter continues the
    // export without it.
    service.default_button = kQuestionFocusAlternate;
    const int32_t withService = AskOverWindow(state, service);
    if (withService == ui::kConfirmCancelled) return false;

    // After the cancel test, any answer but the primary one leaves the service's diagnostics out.
    includeService = withService == ui::kConfirmAnsweredPrimary;
    return true;
}

}  // namespace quorl
