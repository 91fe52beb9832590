#pragma once

// The right-click menus of the sidebar's sections: of one section header, of the sidebar's empty
// space and of a tag's entry. They show at a screen point, change the window's section masks (or
// the tag) and repaint.

#include <windows.h>

#include <cstdint>
#include <string>

namespace quorl {

class AppState;

// The menu of section `section` (0 to 7): for Quick access a check entry per fixed place, then
// collapse or expand it, hide it, show hidden sections. Nothing for another id.
void ShowSidebarSectionMenu(AppState& state, int32_t section, POINT screen);

// The menu of the sidebar's background: one check entry per section (shown or hidden), then
// "Expand all sections" and "Collapse all sections".
void ShowSidebarMenu(AppState& state, POINT screen);
// The menu of a tag's sidebar entry (`tagId` resolved): rename the tag, give it a palette colour or
// delete it after asking. Nothing for an id that names no tag.
void ShowTagSidebarMenu(AppState& state, const std::wstring& tagId, POINT screen);

// The command ids of the two menus.
inline constexpr uint32_t kSidebarShowSectionBase = 32000;
inline constexpr uint32_t kSidebarExpandAll = 32100;
inline constexpr uint32_t kSidebarCollapseAll = 32101;
// 32200 + slot: the fixed place of that slot in Quick access.
inline constexpr uint32_t kSidebarPlaceBase = 32200;
inline constexpr uint32_t kSidebarCollapseSection = 32300;
inline constexpr uint32_t kSidebarExpandSection = 32301;
inline constexpr uint32_t kSidebarHideSection = 32302;

}  // namespace quorl
