/*
 * Gives the toolbar empty lists of buttons and commands, and sets the renderer's search width from
 * the omnibar and the active tab.
 */
#include "app/toolbar_buttons.h"

#include "app/app_state.h"
#include "app/virtual_location.h"

namespace quorl {

std::vector<ui::ToolbarAppButton> BuildToolbarAppButtons(const AppState& state) {
    (void)state;
    return {};
}

std::vector<ui::CommandEntry> BuildPinnedToolbarCommands(const AppState& state) {
    (void)state;
    return {};
}

std::vector<ui::CommandEntry> BuildSelectionCommands(const AppState& state) {
    (void)state;
    return {};
}

void UpdateToolbarSearchWidth(AppState& state) {
    // An open omnibar edit wins: on a search tab it still gives 520, not 360.
    state.renderer.wideSearchWidthDip = state.omnibarEditOpen ? 520.0f : IsSearchTab(state.activePane) ? 360.0f : 0.0f;
}

}  // namespace quorl
