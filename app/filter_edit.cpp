/*
 * Clears the active pane's filter: an open filter box is closed, smooth scrolling stops, the text
 * is emptied and the list returns to its top. The box's window procedure hands its messages on to
 * the default subclass handling.
 */
#include "app/filter_edit.h"

#include <commctrl.h>

#include "app/app_state.h"
#include "app/pane_scroll.h"

namespace quorl {

void BeginFilterEdit(AppState&, bool) {}

void BeginPatternSelect(AppState& state) { BeginFilterEdit(state, true); }

void EndFilterEdit(AppState& state, bool) { state.filterEdit.open = false; }

void ClearFilter(AppState& state) {
    if (state.filterEdit.open) EndFilterEdit(state, false);
    StopSmoothScroll(state);
    if (app::Tab* tab = state.activePane) {
        tab->filter_text.clear();
        tab->scroll_y = 0.0;
        // The scroll target moves to 0 together with the position, so the two agree.
        state.smoothScroll.targetY = 0.0;
    }
    if (state.hwnd != nullptr) {
        SetFocus(state.hwnd);
        InvalidateRect(state.hwnd, nullptr, FALSE);
    }
}

void PlaceFilterEdit(AppState&) {}

void OnFilterEditChanged(AppState&) {}

void SetFilterCueBanner(AppState&) {}

LRESULT CALLBACK FilterEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    return DefSubclassProc(edit, message, wParam, lParam);
}

bool StepFilterBoxes(AppState&, uint64_t) { return false; }

}  // namespace quorl
