/*
 * Decides which tip fits the window's state and steps its card through waiting, shown and hidden.
 * The timer calls the update repeatedly: a situation first becomes the candidate, and once it has
 * lasted long enough it becomes the shown tip and is saved as seen. While tip_kind is not
 * negative, the update considers hiding alone. A button on the card hides it at once through
 * HandleTipAction.
 */
#include "ui/view_model/window_ops/context_tips.h"

#include <windows.h>

#include <string>

#include "app/window/app_state.h"
#include "app/commands/menu_commands.h"
#include "app/input/file_drop.h"
#include "app/settings/settings_store.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_repaint.h"

namespace quorl {

namespace {

constexpr int32_t kNoTip = -1;
// These numbers are also bit positions in the saved tips_seen, so renumbering them would change
// which tips count as already seen.
constexpr int32_t kTipOneFolder = 0;
constexpr int32_t kTipManySelected = 1;
constexpr int32_t kTipCompare = 2;
constexpr int32_t kTipSearch = 3;
constexpr int32_t kTipSidebarCollapsed = 4;
constexpr int32_t kTipOneFile = 5;
constexpr int32_t kTipKinds = 6;

constexpr int32_t kManySelectedRows = 5;
constexpr uint64_t kTipDelayMs = 700;
constexpr uint64_t kTipMinimumMs = 3000;
constexpr uint64_t kTipLongestMs = 15000;
constexpr int32_t kCompareCommand = 184;

// The user is in the middle of something a tip would interrupt.
bool Busy(const AppState& state) {
    return DropHintShowing(state.fileDrop) || state.rename.row >= 0 || state.omnibar.shown || state.filterEdit.open ||
           !state.tagRename.tagId.empty() || state.pointer.empty.marqueeActive;
}

}  // namespace

int32_t ContextTipKind(const AppState& state) {
    const app::Tab* pane = state.activePane;
    if (pane == nullptr || IsSettingsTab(pane)) return kNoTip;
    const int32_t selected = pane->SelectedCount();
    const app::LayoutTab* layout =
        state.tabs.active_tab < state.tabs.tabs.size() ? state.tabs.tabs[state.tabs.active_tab].get() : nullptr;
    std::wstring kind;
    ParseVirtualLocation(pane->path, &kind, nullptr);
    // The order sets the priority: six rows selected in a split tab that is not comparing give the
    // tip for many rows, not the one for comparing.
    if (selected >= kManySelectedRows) return kTipManySelected;
    if (layout != nullptr && layout->panes.size() >= 2 && !layout->compare_folders) return kTipCompare;
    // A search without results ends here with no tip, even when the sidebar is collapsed.
    if (kind == L"search") return pane->listing && !pane->listing->empty() ? kTipSearch : kNoTip;
    if (state.settings.sidebar_collapsed) return kTipSidebarCollapsed;
    if (selected == 1) {
        // The caret row stands for the one selected row, so it must lie inside the listing before
        // it is read.
        if (!pane->listing || pane->caret < 0 || static_cast<size_t>(pane->caret) >= pane->listing->size()) {
            return kNoTip;
        }
        return (*pane->listing)[static_cast<size_t>(pane->caret)].is_directory ? kTipOneFolder : kTipOneFile;
    }
    return kNoTip;
}

bool UpdateContextTip(AppState& state) { return UpdateContextTipAt(state, GetTickCount64()); }

bool UpdateContextTipAt(AppState& state, uint64_t now) {
    if (state.tip_kind >= 0) {
        const uint64_t elapsed = now - state.tip_shown_at;
        // A shown tip outlives a short change: shown at tick 10000 with its situation gone at
        // 11000, it stays until 13000.
        const bool changed = elapsed >= kTipMinimumMs && ContextTipKind(state) != state.tip_kind;
        if (state.settings.show_hints && !changed && elapsed < kTipLongestMs && !DropHintShowing(state.fileDrop)) {
            return false;
        }
        state.tip_kind = kNoTip;
        state.tip_candidate = kNoTip;
        return true;
    }
    const bool may_start = state.settings.show_hints && !state.tip_shown_once && !Busy(state) &&
                           GetCapture() == nullptr && state.hwnd != nullptr && GetForegroundWindow() == state.hwnd;
    const int32_t kind = may_start ? ContextTipKind(state) : kNoTip;
    // Kind 2 tests bit value 4. Clearing the candidate makes the wait start over after an
    // interruption.
    if (kind < 0 || kind >= kTipKinds || (state.settings.tips_seen & (1u << kind)) != 0) {
        state.tip_candidate = kNoTip;
        return false;
    }
    // A different situation restarts the wait, so quick changes of selection show nothing.
    if (kind != state.tip_candidate) {
        state.tip_candidate = kind;
        state.tip_candidate_since = now;
        return false;
    }
    if (now - state.tip_candidate_since < kTipDelayMs) return false;
    state.tip_kind = kind;
    state.tip_shown_at = now;
    state.tip_shown_once = true;
    // Recorded when the card appears, so the tip counts as seen however it is closed.
    state.settings.tips_seen |= 1u << kind;
    // A failed save leaves the bit set for this run; the settings store reports its own failures.
    app::SaveAppSettings(state.settings);
    return true;
}

void HandleTipAction(AppState& state, int32_t button) {
    // Read before the reset below, since the primary button acts on the kind that was shown.
    const int32_t shown = state.tip_kind;
    state.tip_kind = kNoTip;
    state.tip_candidate = kNoTip;
    if (button == 2) {
        state.settings.show_hints = false;
        app::SaveAppSettings(state.settings);
    } else if (button == 0 && shown == kTipCompare) {
        DispatchMenuCommand(state, kCompareCommand);
    }
    Repaint(state);
}

}  // namespace quorl
