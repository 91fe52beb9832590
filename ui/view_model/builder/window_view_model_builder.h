#pragma once

// Builds the record of one frame of a main window from the window's state. The frame renderer
// builds one before it draws; input handlers and commands build their own before they hit-test,
// so that what is hit is what was drawn. The build never waits: slow facts (folder totals, item
// details, whether tray destinations exist) are asked of their owners and shown by a later build.
// UI thread only.

#include <cstdint>

#include "ui/view_model/window_view_model.h"

namespace quorl {

class AppState;

// The frame record of the window. With `refresh_details` a change of the single selected item
// resets the window's item details and asks for new ones; hit-test builds pass false, so they
// never start a request. Besides filling the record, the build writes back into the window: its
// caption, the hidden-file switches of every pane, the clamped sidebar scroll offset, the details
// panel's item, scroll offset and starred flag, and the folder-totals request; and it stores the
// toolbar's and the pane header's per-frame values in the renderer.
ui::WindowViewModel BuildWindowViewModel(AppState& state, bool refresh_details);

// The part of the frame record that the title bar's strip is laid out from (tabs, tab groups, the
// identity badge, the pinned tabs' width), filled as the full build fills it and without its
// side effects; empty, like the full record, for a window without an active pane. Questions about
// the strip alone, asked at every move of a drag between windows, take this one.
ui::WindowViewModel BuildTitleBarViewModel(const AppState& state);

// Gives every pane of every layout tab the "show_hidden_files" and "show_protected_os_files"
// settings.
void ApplyHiddenFileSettings(AppState& state);

// The hovered index that the "QUORL_SHOT_MENU_HOVER" test value names: 'f' with one digit n
// (0 to 9) gives 99,990 + n, a decimal number n gives 100,000 + n. False for any other value, so
// that 'f' with more digits never reaches the indices of the plain form.
bool ShotMenuHoverIndex(const wchar_t* value, int32_t* index);

// The identity colour of a window's colour index 0 to 5; 0 for any other index.
uint32_t WindowIdentityColor(int32_t index);

}  // namespace quorl
