#pragma once

// The right-click menus of the places in the sidebar (a pinned Quick access folder, a saved network
// location, a workspace) and the menu behind the "+" of the Quick access header. Each shows at a
// screen point, changes the places catalog and repaints. UI thread only.

#include <windows.h>

#include <cstdint>
#include <string>

namespace quorl {

class AppState;

// The Quick access "+" menu: pin the active Tab's folder (disabled without a real folder, or when
// it is pinned already), or a folder chosen in the picker.
void ShowQuickAccessAddMenu(AppState& state, POINT screen);
// The menu of a pinned Quick access folder: open it, unpin it.
void ShowQuickAccessRowMenu(AppState& state, const std::wstring& path, POINT screen);
// The menu of a saved network location: open it, or forget it and refill the network locations
// views of the window.
void ShowNetworkPlaceMenu(AppState& state, const std::wstring& path, POINT screen);
// The menu of workspace `index`'s sidebar entry: open it, store the active tab's panes in it, or
// unpin it. Nothing for an index outside the catalog's workspaces.
void ShowWorkspaceMenu(AppState& state, int32_t index, POINT screen);

// The layout kind a workspace keeps for a layout tab of kind `kind` with `panes` panes: a custom
// split (5) is kept as the preset with as many panes (0, 1, 3 or 4); presets stay as they are.
int32_t WorkspaceLayoutKind(int32_t kind, size_t panes);

// Command ids of these menus besides the Quick access pins (178, 179).
inline constexpr uint32_t kPlaceMenuOpen = 1;
inline constexpr uint32_t kQuickAccessAddCurrent = 1;
inline constexpr uint32_t kQuickAccessChooseFolder = 2;
inline constexpr uint32_t kQuickAccessStarHint = 3;
inline constexpr uint32_t kWorkspaceUpdateLayout = 2;
inline constexpr uint32_t kWorkspaceUnpin = 3;

}  // namespace quorl
