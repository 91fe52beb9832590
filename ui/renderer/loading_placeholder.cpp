// The placeholder a pane body shows while its first listing is read.

#include "ui/main_renderer.h"

namespace quorl::ui {

void MainRenderer::DrawLoadingSkeleton(int slot, const D2D1_RECT_F& body, const Theme& theme) {
    // The skeleton rows are not drawn yet: a loading pane shows its bare surface until its rows come.
    (void)slot, (void)body, (void)theme;
}

}  // namespace quorl::ui
