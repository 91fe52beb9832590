/*
 * Arms the drag of a pane when its header is pressed; the two drag queries answer false, so the
 * caller's own handling goes on.
 */
#include "app/tab_tear_out.h"

#include "app/app_state.h"
#include "app/pane_layout.h"
#include "ui/active_pane_queries.h"
#include "ui/hit_result.h"

namespace quorl {

void ArmPaneDrag(AppState& state, const ui::HitResult& hit, int x, int y) {
    // Reset before the checks, so a press that fails one also ends an earlier arming.
    state.pane_drag_armed = false;
    if (hit.element != ui::ElementId::PaneHeader || hit.pane < 0) return;
    const app::LayoutTab* active = state.tabs.ActiveTab();
    app::Pane* pane = PaneTabAt(state, hit.pane);
    if (active == nullptr || pane == nullptr || ListLayoutPanes(*active).size() < 2) return;
    state.pane_drag_press = POINT{x, y};
    state.pane_drag_pane = pane;
    state.pane_drag_armed = true;
}

bool DragTabOut(AppState&, int, int) { return false; }

bool DragPaneHeader(AppState&, int, int) { return false; }

}  // namespace quorl
