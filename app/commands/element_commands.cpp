#include "app/commands/element_commands.h"

#include "app/commands/menu_commands.h"
#include "app/window/app_state.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "ui/view_model/window_ops/popup_panels.h"

namespace quorl {

void OpenGroupPanelFromButton(AppState& state) {
    EnsureFluentMenu(state);
    if (state.activePane == nullptr) return;
    // The view model decides whether the pane offers grouping, as it does for the drawn button.
    BuildWindowViewModel(state, false);
    if (state.renderer.groupMode < 0) return;
    ShowGroupPanel(state);
}

}  // namespace quorl
