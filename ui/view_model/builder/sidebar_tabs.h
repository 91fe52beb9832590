#pragma once

// The Tabs section of the sidebar: with "vertical_tabs" a window lists its layout tabs at the top of
// its sidebar instead of in the title bar. UI thread only.

#include <cstdint>

namespace quorl {

class AppState;

namespace ui {
struct WindowViewModel;
}

// The kind of the sidebar section that lists the window's tabs, and its bit in the window's
// collapsed-section bits.
inline constexpr int32_t kTabsSectionKind = 30;

// Switches the title bar between its compact form (tabs in the sidebar, the address bar in the title
// bar) and its full form, keeps the sidebar's collapse in step with "sidebar_collapsed", and puts the
// Tabs section in front of the model's sidebar sections when the tabs go to the sidebar. The model's
// tab strip must be filled already. Tabs stay in the title bar while a settings page shows.
void BuildSidebarTabs(AppState& state, ui::WindowViewModel& vm);

}  // namespace quorl
