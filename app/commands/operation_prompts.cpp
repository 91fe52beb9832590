#include "app/commands/operation_prompts.h"

#include <windows.h>

#include <string>

#include "app/window/app_state.h"
#include "app/window/window_registry.h"
#include "common/fill_text.h"
#include "core/ui_language.h"
#include "ops/lock_holders.h"
#include "ops/op_request.h"
#include "ops/ops_manager.h"

namespace quorl {

namespace {

constexpr int32_t kTextUnfinishedFound = 1702;
constexpr int32_t kTextUncertainDeletes = 1703;
constexpr int32_t kTextRecoveryTitle = 1704;
constexpr int32_t kTextRetry = 2427;
constexpr int32_t kTextDiscard = 2428;
constexpr int32_t kTextFileInUse = 2412;
constexpr int32_t kTextOpenIn = 2413;
constexpr int32_t kTextEndingDiscards = 2414;
constexpr int32_t kTextCloseThenRetry = 2415;
constexpr int32_t kTextEndAndRetry = 2416;
constexpr int32_t kTextTryAgain = 2417;
constexpr int32_t kTextCancel = 1331;

// The string tables' counted messages are cut to this many characters with the terminator.
constexpr size_t kCountedMessageCapacity = 512;

constexpr int32_t kToneWarning = 3;
constexpr int32_t kToneDanger = 4;

// The item's name from the lock-holder text (usually a path): what follows the last separator,
// or the whole text when nothing does.
std::wstring HeldItemName(const std::wstring& text) {
    const size_t separator = text.find_last_of(L"\\/");
    if (separator == std::wstring::npos || separator + 1 >= text.size()) return text;
    return text.substr(separator + 1);
}

D2D1_COLOR_F AccentOf(const AppState& state) {
    return D2D1_COLOR_F{state.accentColor.r, state.accentColor.g, state.accentColor.b, state.accentColor.a};
}

}  // namespace

ui::ConfirmDialogSpec BuildFileInUseSpec(const ops::OpStatus& status, bool canEnd) {
    ui::ConfirmDialogSpec spec;
    spec.title = ui::LocalizedString(kTextFileInUse);
    spec.message = ui::LocalizedString(kTextOpenIn);
    constexpr std::wstring_view kNamePlace = L"{name}";
    if (const size_t at = spec.message.find(kNamePlace); at != std::wstring::npos) {
        spec.message.replace(at, kNamePlace.size(), HeldItemName(status.lockHolderText));
    }
    for (const ops::LockHolder& holder : status.lockHolders) spec.detail_lines.push_back(ops::DescribeLockHolder(holder));
    spec.detail_glyph = L"\uECAA";
    spec.footnote = ui::LocalizedString(canEnd ? kTextEndingDiscards : kTextCloseThenRetry);
    spec.primary_label = ui::LocalizedString(canEnd ? kTextEndAndRetry : kTextTryAgain);
    spec.secondary_label = ui::LocalizedString(kTextCancel);
    spec.destructive = canEnd;
    spec.tone = canEnd ? kToneDanger : kToneWarning;
    spec.default_button = 1;
    return spec;
}

void ShowFileInUsePrompt(AppState& state, const ops::OpStatus& status) {
    bool canEnd = !status.lockHolders.empty();
    for (const ops::LockHolder& holder : status.lockHolders) canEnd = canEnd && holder.canEnd;
    const ui::ConfirmDialogSpec spec = BuildFileInUseSpec(status, canEnd);
    if (!ui::Confirm(state.hwnd, spec, state.dark, AccentOf(state))) return;
    state.ops.RetryLockedOperation(status.taskSeq, canEnd);
}

ui::ConfirmDialogSpec BuildUnfinishedOperationsSpec(uint64_t count, bool activePermanentDelete,
                                                    bool duplicateCleanup) {
    ui::ConfirmDialogSpec spec;
    spec.title = ui::LocalizedString(kTextRecoveryTitle);
    spec.message =
        FillText(ui::LocalizedString(kTextUnfinishedFound), {std::to_wstring(count)}, kCountedMessageCapacity);
    if (activePermanentDelete) {
        std::wstring note = ui::LocalizedString(kTextUncertainDeletes);
        note.erase(0, note.find_first_not_of(L"\r\n"));
        spec.footnote = std::move(note);
    }
    if (duplicateCleanup) {
        if (!spec.footnote.empty()) spec.footnote += L"\n";
        spec.footnote += ui::PickLocalized(L"重复文件清理不会恢复，请重新扫描。",
                                           L"Duplicate cleanup will not be resumed. Please scan again.");
    }
    spec.primary_label = ui::LocalizedString(kTextRetry);
    spec.secondary_label = ui::LocalizedString(kTextDiscard);
    spec.tone = kToneWarning;
    spec.icon_glyph = L"\uE777";
    spec.default_button = 0;
    spec.destructive = false;
    return spec;
}

bool PromptUnfinishedOperations(HWND owner, uint64_t count, bool activePermanentDelete, bool duplicateCleanup) {
    const ui::ConfirmDialogSpec spec = BuildUnfinishedOperationsSpec(count, activePermanentDelete, duplicateCleanup);
    // The window asking is being created: its theme is read when it is registered already.
    bool dark = false;
    D2D1_COLOR_F accent{0.0f, 120.0f / 255.0f, 212.0f / 255.0f, 1.0f};
    if (const AppState* state = FindRegisteredWindow(owner); state != nullptr) {
        dark = state->dark;
        accent = AccentOf(*state);
    }
    return ui::ShowConfirmDialog(owner, spec, dark, accent) == ui::kConfirmAnsweredPrimary;
}

}  // namespace quorl
