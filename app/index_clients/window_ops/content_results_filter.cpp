/*
 * Replaces the filter text of the active pane's content results, first letting go of the waiting
 * command and the selection, since both refer to rows by position.
 */
#include "app/index_clients/window_ops/content_results_filter.h"

#include "app/window/app_state.h"
#include "app/index_clients/window_ops/content_selection.h"

namespace quorl {

void FilterContentResults(AppState& state, const std::wstring& text) {
    app::Tab* pane = state.activePane;
    if (pane == nullptr || !pane->content_results) return;
    DropContentSelection(state, *pane);
    pane->ClearSelection();
    pane->content_filter_text = text;
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

}  // namespace quorl
