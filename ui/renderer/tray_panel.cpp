// The inside of the staging-tray block of the expanded sidebar.

#include "ui/main_renderer.h"

namespace quorl::ui {

void MainRenderer::DrawTrayPanel(const WindowViewModel& vm, const D2D1_RECT_F& panel, const Theme& theme) {
    // The block keeps the sidebar's surface until the cards and the comparison are drawn here.
    (void)vm, (void)panel, (void)theme;
}

}  // namespace quorl::ui
