// What the wheel handler asks of the renderer about the settings page and the details pane. The
// settings page scrolls as far as its laid-out content passes the area between the title bar and
// the status bar; the details pane lays out nothing that scrolls yet, so it has nothing to scroll to
// and the preview takes no turn.

#include "ui/main_renderer.h"
#include "ui/settings_layout.h"

namespace quorl::ui {

float MainRenderer::SettingsScrollLimit(const WindowViewModel& vm, float width, float height) const {
    SettingsLayout layout;
    LayoutSettingsPage(layout, vm, D2D1_RECT_F{0.0f, 0.0f, width, height}, scale, titleBarHeight, statusBarHeight,
                       SettingsPainter());
    return quorl::ui::SettingsScrollLimit(layout);
}

float MainRenderer::DetailsContentHeight(const WindowViewModel&, float, float) const { return 0.0f; }

bool MainRenderer::ZoomPreview(float, float, float, bool) { return false; }

}  // namespace quorl::ui
