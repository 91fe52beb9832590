#pragma once

// The rectangles of the system context-menu editor page (settings page 6), held inside the settings
// page layout. The page's own layout fills it; a fresh record has the scale 1 and nothing placed.
// Its rectangles join this record with that layout.

namespace quorl::ui {

struct SystemMenuPageLayout {
    // The UI scale of the last layout.
    float scale = 1.0f;
    // The page is wide enough for its side panel.
    bool wide = false;
};

}  // namespace quorl::ui
