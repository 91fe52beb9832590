#include "app/column_view_input.h"

#include "app/app_state.h"
#include "app/window_tabs.h"

namespace quorl {

// The column view does not scroll its columns by the wheel yet; the turn goes on to the panes.
bool HandleColumnViewWheel(AppState&, const ui::WindowViewModel&, const ui::HitResult&, int) { return false; }

void ResetColumnViewColumn(AppState& state, app::Tab& pane, int32_t column) {
    state.column_divider_drag = false;
    state.column_drag_pane = -1;
    state.column_drag_column = -1;
    // A width of 0 is the automatic one.
    if (column >= 0 && static_cast<size_t>(column) < pane.column_view_widths.size()) {
        pane.column_view_widths[static_cast<size_t>(column)] = 0.0f;
    }
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

}  // namespace quorl
