// What the wheel handler asks of the renderer about the settings page and the details pane. The
// settings page and the details pane lay out nothing that scrolls yet, so neither has anything to
// scroll to and the preview takes no turn.

#include "ui/main_renderer.h"

namespace quorl::ui {

float MainRenderer::SettingsScrollLimit(const WindowViewModel&, float, float) const { return 0.0f; }

float MainRenderer::DetailsContentHeight(const WindowViewModel&, float, float) const { return 0.0f; }

bool MainRenderer::ZoomPreview(float, float, float, bool) { return false; }

}  // namespace quorl::ui
