/*
 * Connects typed characters and the caret's resting place to the pane selection and the quick
 * preview. TypeToSelect filters out input meant for something else, feeds the window's type-ahead
 * buffer with the visible rows and selects the row it returns. FollowSelectionInQuickPreview is a
 * polled step: its path and deadline live in AppState, so it has to be called repeatedly for the
 * preview to catch up with the caret.
 */
#include "app/input/type_to_select.h"

#include <windows.h>

#include <memory>
#include <string_view>
#include <vector>

#include "app/commands/quick_preview_commands.h"
#include "app/input/pane_input.h"
#include "app/input/pane_scroll.h"
#include "app/input/type_ahead_buffer.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/panes/window_tabs.h"
#include "app/window/app_state.h"
#include "ui/quick_preview/quick_preview_item.h"
#include "ui/quick_preview/quick_preview_surface.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "ui/view_model/pane_view.h"

namespace quorl {

namespace {

bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Whether the pane lists folder entries by name that a typed text can be looked up in.
bool PaneListsNames(const app::Tab* tab) {
    return tab != nullptr && !tab->loading && tab->listing != nullptr && tab->content_results == nullptr &&
           !IsSettingsTab(tab);
}

// The item of the active pane's caret row for the preview; an empty item without one.
ui::QuickPreviewItem CaretQuickPreviewItem(const AppState& state) {
    ui::QuickPreviewItem item;
    if (!DescribeFocusedRowForPreview(state, item)) return ui::QuickPreviewItem{};
    return item;
}

}  // namespace

bool TypeToSelect(AppState& state, wchar_t ch) {
    if (GetFocus() != state.hwnd) return false;
    if (KeyHeld(VK_CONTROL) || KeyHeld(VK_MENU)) return false;
    if (ch < 33) return false;
    if (state.rename.row >= 0 || state.filterEdit.open || !state.tagRename.tagId.empty()) return false;
    app::Tab* tab = state.activePane;
    if (!PaneListsNames(tab)) return false;

    // The buffer's last match is a position in one particular list, so another tab or another
    // location starts it afresh.
    if (state.typeAheadTab != tab || state.typeAheadLocation != tab->path) {
        state.typeAhead.Reset();
        state.typeAheadTab = tab;
        state.typeAheadLocation = tab->path;
    }

    // The view, the entries and the visible rows used below are reached through this model, so it
    // has to stay alive until the search is done.
    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    const ui::PaneView& view = vm.active_pane;
    if (view.listing == nullptr) return false;
    const std::vector<fs::DirEntry>& entries = *view.listing;
    const std::vector<int32_t>* shown = view.visible_rows.get();
    const uint64_t rows = ui::PaneViewRowCount(view);
    const int32_t count = rows > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rows);
    const int32_t current = tab->caret < 0 ? -1 : ui::PaneViewVisibleIndex(view, tab->caret);
    // The buffer works with positions among the shown rows, the tab with rows of the listing. With
    // visible rows {4, 7, 9}, position 1 is row 7; without such a list the two are the same.
    const auto row_of = [shown](int32_t position) { return shown != nullptr ? (*shown)[position] : position; };
    const auto name_at = [&entries, &row_of](int32_t position) -> std::wstring_view {
        const int32_t row = row_of(position);
        // A row outside the listing gets an empty name, which cannot match because the buffer's
        // text is not empty during the search.
        if (row < 0 || static_cast<size_t>(row) >= entries.size()) return {};
        return entries[static_cast<size_t>(row)].name;
    };

    const int32_t match = state.typeAhead.Match(ch, GetTickCount64(), current, count, name_at);
    if (match < 0) return true;
    const int32_t row = row_of(match);
    ClearPressState(state);
    StopSmoothScroll(state);
    tab->SelectOnly(row);
    EnsureRowVisible(state, *tab, row);
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
    return true;
}

void FollowSelectionInQuickPreview(AppState& state, uint64_t now) {
    ui::QuickPreviewSurface& preview = *state.quickPreviewSurface;
    if (!preview.IsOpen()) {
        state.quickPreviewFollowPath.clear();
        state.quickPreviewFollowDeadline = 0;
        return;
    }
    const app::Tab* tab = state.activePane;
    if (tab == nullptr || tab->loading || state.quickPreviewRow >= 0) return;
    const ui::QuickPreviewItem item = CaretQuickPreviewItem(state);
    // A new item seen at tick 5000 sets the deadline to 5120. Moving on before then sets a new
    // one, so running through rows does not load each of them.
    if (item.path != state.quickPreviewFollowPath) {
        state.quickPreviewFollowPath = item.path;
        state.quickPreviewFollowDeadline = now + kQuickPreviewFollowMs;
        return;
    }
    if (state.quickPreviewFollowDeadline == 0 || now < state.quickPreviewFollowDeadline) return;
    // Zero marks the wait as finished, so later steps do nothing until the caret's item changes.
    state.quickPreviewFollowDeadline = 0;
    // A caret without an item leaves the preview showing what it has.
    if (!item.path.empty() && item.path != preview.CurrentItem().path) {
        preview.SetItem(item);
        state.quickPreviewPath = item.path;
    }
}

}  // namespace quorl
