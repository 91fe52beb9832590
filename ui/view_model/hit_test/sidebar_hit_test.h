#pragma once

// Which element of a main window's sidebar lies under a point. The sidebar is laid out again as the
// frame drew it: the view model's layout (WindowViewModel::LayoutSidebar) in the renderer's sidebar
// rectangle, with the renderer's scroll bar, painter and small format.

#include "ui/view_model/hit_result.h"

namespace quorl::ui {

class MainRenderer;
struct WindowViewModel;

// The element under (x, y) inside the sidebar of a window `width` x `height` pixels: its scroll bar,
// a header, row or row button, the tray block and its parts, or the background with the section
// whose band holds the point. The caller has made sure the point lies in the sidebar rectangle.
HitResult HitTestSidebar(MainRenderer& renderer, const WindowViewModel& vm, float width, float height, float x,
                         float y);

}  // namespace quorl::ui
