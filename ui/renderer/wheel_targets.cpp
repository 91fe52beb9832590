// What the wheel handler asks of the renderer about the settings page and the details pane. The
// settings page scrolls as far as its laid-out content passes the area between the title bar and
// the status bar, the details pane as far as its laid-out content; the preview takes no turn yet.

#include "ui/renderer/details_pane_geometry.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {

float MainRenderer::SettingsScrollLimit(const WindowViewModel& vm, float width, float height) const {
    SettingsLayout layout;
    LayoutSettingsPage(layout, vm, D2D1_RECT_F{0.0f, 0.0f, width, height}, scale, titleBarHeight, statusBarHeight,
                       SettingsPainter());
    return quorl::ui::SettingsScrollLimit(layout);
}

float MainRenderer::DetailsContentHeight(const WindowViewModel& vm, float width, float height) const {
    const D2D1_RECT_F pane = DetailsPaneRect(width, height);
    if (pane.right - pane.left <= 1.0f) return 0.0f;
    DetailsPaneLayout layout;
    LayoutWindowDetailsPane(*this, vm.details, width, height, layout);
    return layout.content_height;
}

bool MainRenderer::ZoomPreview(float, float, float, bool) { return false; }

}  // namespace quorl::ui
