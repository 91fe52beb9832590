#pragma once

// The caption of a main window: the name of the active pane's location followed by the product
// suffix, or the window's own name while the process has several windows. UI thread only.

#include <string>

#include "app/panes/window_tabs.h"

namespace quorl {

class AppState;

// The caption for a pane: its title, else the name of its location, followed by " — Quorl";
// "Quorl" alone without a pane or when the name is empty.
std::wstring WindowTitleFor(const app::Tab* pane);

// Sets the caption of the window: from its active pane while the process has one main window,
// from the window's display name followed by " — Quorl" while it has several ("Quorl" alone for a
// window that has no name of its own to show). True when a new caption was set; false without a
// window handle, when the caption was already right, or when setting it failed. The caption is
// compared first, so that calling it for every frame sends no WM_SETTEXT while nothing changed.
bool UpdateWindowTitle(AppState& state);

}  // namespace quorl
