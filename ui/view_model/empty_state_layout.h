#pragma once

// The centred placeholder panel of an empty list: a picture, a title row, a subtitle row and a
// button row, each only when the area has room for it. Used by the main window's panes and by the
// global search popup.

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

struct EmptyStateLayout {
    D2D1_RECT_F picture{};
    D2D1_RECT_F title{};
    // Of zero height when not shown.
    D2D1_RECT_F subtitle{};
    D2D1_RECT_F button{};
    bool subtitle_shown = false;
    bool button_shown = false;
};

// Lays the panel out in `rect`. `unit` is one layout unit in the caller's coordinates (1 for DIP,
// the DPI scale for pixels). The subtitle needs a height of 220 units, the button 280 units and a
// width of 180. `aspect` is the picture's width over its height; 0.05 or less stands for 1.4222223.
EmptyStateLayout LayoutEmptyStatePanel(const D2D1_RECT_F& rect, float unit, bool with_button, float aspect);

}  // namespace quorl::ui
