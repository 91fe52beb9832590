#pragma once

// The right-click menu of a starred or recent row and of a starred or Quick access place of the
// sidebar: open it, and for a starred item or a place its badge (editor, colour, custom colour) and
// unstarring, for a recent item removing it from the list. UI thread only.

#include <windows.h>

#include <string>

namespace quorl {

class AppState;

// Menu ids of the place menu besides Open (1) and the badge colours (90 + i).
inline constexpr uint32_t kPlaceMenuEditBadge = 170;
inline constexpr uint32_t kPlaceMenuUnstar = 171;
inline constexpr uint32_t kPlaceMenuRemoveRecent = 172;

void ShowPlaceItemMenu(AppState& state, const std::wstring& path, bool recent, POINT screen);

}  // namespace quorl
