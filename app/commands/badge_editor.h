#pragma once

// The badge editor of a starred item or a Quick access place: a search menu whose typed text is the
// badge (stored as it is typed) with a row of palette colours and "Custom color…". UI thread only.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/popups/fluent_menu.h"

namespace quorl {

class AppState;

namespace app {
struct SidebarRow;
}

// Menu ids of the badge colours, shared with the place menu: palette colour i is 90 + i.
inline constexpr uint32_t kBadgeColourBase = 90;
inline constexpr uint32_t kBadgeCustomColour = 30100;

// What one open editor works on.
struct BadgeEditorState {
    AppState* state = nullptr;
    std::wstring path;
    // A starred item's badge, else the badge of a Quick access place.
    bool starred = false;
    std::wstring text;
    uint32_t colour = 0x0078D4;
};

// Stores the badge of the editor's item with its text and colour (the catalog trims the text and
// keeps 12 units) and repaints.
void StoreEditorBadge(BadgeEditorState& editor);

// The row of the sidebar's places (the fixed places of Quick access and the OneDrive folders) whose
// location names the same item as the path, letter case aside; rows without a location and the
// Recycle Bin are passed over. Null when none does.
const app::SidebarRow* FindSidebarPlaceRow(const AppState& state, const std::wstring& path);

// Opens the editor for a starred item, else for a Quick access place; nothing for another path.
void ShowStarredBadgeEditor(AppState& state, const std::wstring& path, POINT screen);
// Takes the typed text (its first 12 units) as the badge at once, then gives the colour row and
// "Custom color…" for the current colour.
std::vector<ui::FluentMenuItem> BuildBadgeEditorItems(BadgeEditorState& editor, const std::wstring& typed);

}  // namespace quorl
