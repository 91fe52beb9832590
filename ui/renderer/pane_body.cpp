#include "ui/main_renderer.h"
#include "ui/pane_view.h"

namespace quorl::ui {

// Placeholder until the body draws its rows.
void MainRenderer::DrawPaneBody(const PaneView& view, float x, float y, float width, float height, const Theme& theme,
                                int hoverElement, int hoverRow, bool active, int slot) {
    (void)view, (void)x, (void)y, (void)width, (void)height, (void)theme, (void)hoverElement, (void)hoverRow,
        (void)active, (void)slot;
}

}  // namespace quorl::ui
