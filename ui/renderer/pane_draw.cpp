#include "ui/main_renderer.h"
#include "ui/pane_view.h"
#include "ui/window_view_model.h"

namespace quorl::ui {

// Placeholders until the pane pass draws.
void MainRenderer::DrawPanes(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme) {
    (void)vm, (void)client, (void)theme;
}

void MainRenderer::DrawPane(const WindowViewModel& vm, const PaneView& view, const D2D1_RECT_F& paneRect,
                            int paneIndex, bool active, bool second, const Theme& theme) {
    (void)vm, (void)view, (void)paneRect, (void)paneIndex, (void)active, (void)second, (void)theme;
}

float MainRenderer::DrawPaneScrollIndicator(const PaneView& view, float x, float y, float width, float height) {
    (void)view, (void)x, (void)y, (void)width, (void)height;
    return 0.0f;
}

void MainRenderer::DrawStatusChip(const Theme& theme, const PathChip& chip, const D2D1_RECT_F& rect, float s) {
    (void)theme, (void)chip, (void)rect, (void)s;
}

D2D1_RECT_F MainRenderer::RenameBoxRect(const PaneView& view, const D2D1_RECT_F& content, int32_t source) const {
    (void)view, (void)content, (void)source;
    return D2D1_RECT_F{};
}

}  // namespace quorl::ui
