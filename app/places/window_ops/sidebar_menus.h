#pragma once

// The right-click menus of the sidebar: of one section and of the sidebar's empty space. Both show
// at a screen point, change the window's section masks and repaint.

#include <windows.h>

#include <cstdint>
#include <string>

namespace quorl {

class AppState;

// The menu of section `section` (0 to 7): collapse or expand it, hide it, show hidden sections.
// Nothing for another id.
void ShowSidebarSectionMenu(AppState& state, int32_t section, POINT screen);

// The menu of the sidebar's background: one check entry per section (shown or hidden), then
// "Expand all sections" and "Collapse all sections".
void ShowSidebarBackgroundMenu(AppState& state, POINT screen);
// The menu of a tag's sidebar entry (`tagId` resolved): rename the tag, give it a palette colour or
// delete it after asking. Nothing for an id that names no tag.
void ShowTagSidebarMenu(AppState& state, const std::wstring& tagId, POINT screen);
// The menu of workspace `index`'s sidebar entry: open the workspace.
void ShowWorkspaceMenu(AppState& state, int32_t index, POINT screen);

// The quick-access section's add menu: the current folder, or a folder to choose. Quick access
// keeps no paths of its own yet, so there is nothing to add to and no menu opens.
void ShowQuickAccessAddMenu(AppState& state, POINT screen);

// The command ids of the two menus.
inline constexpr uint32_t kSidebarShowSectionBase = 32000;
inline constexpr uint32_t kSidebarExpandAll = 32100;
inline constexpr uint32_t kSidebarCollapseAll = 32101;
inline constexpr uint32_t kSidebarCollapseSection = 32300;
inline constexpr uint32_t kSidebarExpandSection = 32301;
inline constexpr uint32_t kSidebarHideSection = 32302;
inline constexpr uint32_t kSidebarOpenPlace = 32400;
inline constexpr uint32_t kSidebarOpenPlaceInTab = 32401;

}  // namespace quorl
