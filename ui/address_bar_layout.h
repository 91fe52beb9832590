#pragma once

// The parts of the omnibar while it edits a search: the scope button, the file-name/contents mode
// button, the edit area, the options button and the clear button. The search box's drawing and the
// placement of the native edit share it, so that the edit sits where the drawing leaves room.

#include "ui/d2d1_declarations.h"

namespace quorl::ui {

struct AddressBarLayout {
    D2D1_RECT_F scope{};
    D2D1_RECT_F mode{};
    D2D1_RECT_F edit{};
    D2D1_RECT_F options{};
    D2D1_RECT_F clear{};
    bool scope_label = false;
    bool mode_label = false;
};

// `rect` in pixels at `scale`; parts that the width has no room for are all zero.
AddressBarLayout LayoutAddressBar(const D2D1_RECT_F& rect, float scale);

}  // namespace quorl::ui
