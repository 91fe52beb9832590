#pragma once

// The parts of the search box while it shows a search: the scope chip on the left, the file-name /
// contents mode chip right of the text, the text box where the native edit and the placeholder go,
// the options button and the last button (Clear or Back). The search box's drawing, the window hit
// test, the placement of the native edit and the scope menu's anchor share it, so that each finds
// a part where the others put it. A pure function of the box and the scale.

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

// Rectangles in pixels. A part that the width has no room for has zero width and keeps its place,
// so that the parts next to it can still be measured from its edges.
struct AddressBarLayout {
    // The scope chip: the scope's name, or only its icon in a narrow box.
    D2D1_RECT_F scope{};
    // The mode chip, and the same rectangle again.
    D2D1_RECT_F mode{};
    D2D1_RECT_F mode_copy{};
    // Zero width, at the mode chip's right edge, where the typed text's area ends.
    D2D1_RECT_F text_end{};
    // Where the EDIT and the placeholder go.
    D2D1_RECT_F edit{};
    // Zero width, at the left edge of the last button.
    D2D1_RECT_F clear_slot{};
    // The "Search options" button.
    D2D1_RECT_F options{};
    // The rightmost button: Clear while there is search text, else Back.
    D2D1_RECT_F last_button{};
    // The box is at least 280 DIP wide: the scope chip shows its text, not only its icon.
    bool scope_label = false;
    // The box is at least 400 DIP wide: the mode chip shows its text.
    bool mode_label = false;
};

// `rect` in pixels at DPI scale `scale` (1 at 96 DPI).
AddressBarLayout LayoutAddressBar(const D2D1_RECT_F& rect, float scale);

}  // namespace quorl::ui
